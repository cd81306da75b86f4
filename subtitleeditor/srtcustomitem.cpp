#include "subtitleeditor/srtcustomitem.h"

#include "core/my_video_suborc.h"
#include "core/srtqtime.h"
#include "subtitleeditor/playerframesource.h"
#include "subtitleeditor/srtqlistwidget.h"
#include "ui_srtcustomitem.h"

#include <QImage>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include <algorithm>

namespace {

const QString kGreenBorder = QStringLiteral("border: 1px solid rgb(0, 85, 0);\nborder-radius: 3px;");
const QString kRedBorder = QStringLiteral("border: 1px solid red;\nborder-radius: 3px;");
// Subtitle times run to the longest an SRT file holds (99:59:59,999), past a day too.
QString timeText(qint64 ms)
{
    return SRTQTime::srtText(ms);
}

}  // namespace

SRTCustomItem::SRTCustomItem(My_video_subORC *t, QString id)
    : m_ui(new Ui::SRTCustomItemClass)
{
    m_ui->setupUi(this);
    uuid = id;
    task = t;

    const My_sub_ok *line = SRTQListWidget::findSubtitle(t, uuid);
    if (!line)
        return;  // blank and unconnected: the subtitle went before the row was made

    m_ui->lineEdit->setText(timeText(line->intime));
    m_ui->lineEdit_2->setText(timeText(line->outtime));
    // Subtitle text is plain text: "<i>" shows and stays as written.
    m_ui->textEdit->setPlainText(line->text);

    // One validator for both fields; it checks characters only, the parse checks the form.
    auto *validator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:,]+$")), this);
    m_ui->lineEdit->setValidator(validator);
    m_ui->lineEdit_2->setValidator(validator);

    refreshIndex();

    translationLanguage = t->record().translationLanguages.value(0);
    if (!translationLanguage.isEmpty()) {
        m_ui->textEdit_2->setPlainText(line->translations.value(translationLanguage));
        connect(m_ui->textEdit_2, &QTextEdit::textChanged, this, &SRTCustomItem::applyTranslation);
    }

    connect(m_ui->lineEdit, &QLineEdit::editingFinished, this, &SRTCustomItem::applyStartTime);
    connect(m_ui->lineEdit_2, &QLineEdit::editingFinished, this, &SRTCustomItem::applyEndTime);
    connect(m_ui->textEdit, &QTextEdit::textChanged, this, &SRTCustomItem::applyText);
    connect(m_ui->seektoolButton, &QToolButton::clicked, this, &SRTCustomItem::seekToMiddle);
    connect(m_ui->addpushButton, &QPushButton::clicked, this, [this] { emit add_obj(uuid); });
    connect(m_ui->delpushButton, &QPushButton::clicked, this, [this] { emit del_obj(uuid); });

    for (QLineEdit *field : {m_ui->lineEdit, m_ui->lineEdit_2}) {
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint &pos) { showTimeMenu(field, pos); });
    }
    m_ui->textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->textEdit, &QWidget::customContextMenuRequested, this, &SRTCustomItem::showTextMenu);

    m_ui->textEdit_2->setVisible(t->record().isMultilingualTr);
    m_ui->label->setVisible(t->record().isMultilingualTr);
}

SRTCustomItem::~SRTCustomItem()
{
    task = nullptr;
    videoWindow = nullptr;
    delete m_ui;
}

void SRTCustomItem::setVideoWindow(QWidget *window)
{
    videoWindow = window;
}

void SRTCustomItem::refreshIndex()
{
    m_ui->index_label->setText(QString::number(SRTQListWidget::subtitleIndex(task, uuid)));
}

void SRTCustomItem::applyStartTime()
{
    applyTime(m_ui->lineEdit, true);
}

void SRTCustomItem::applyEndTime()
{
    applyTime(m_ui->lineEdit_2, false);
}

void SRTCustomItem::applyTime(QLineEdit *field, bool start)
{
    const My_sub_ok *line = SRTQListWidget::findSubtitle(task, uuid);
    // A refused value does not stay in its field: the fields always show what the subtitle
    // holds, so that the next edit is made against the stored times. The reason stays in the
    // field's tool tip, with its red border, until a value is taken.
    auto refuse = [&](const QString &reason) {
        if (line)
            field->setText(timeText(start ? line->intime : line->outtime));
        field->setStyleSheet(kRedBorder);
        field->setToolTip(reason);
        QToolTip::showText(field->mapToGlobal(QPoint(100, 0)), reason, field);
    };
    qint64 ms = 0;
    if (field->text().isEmpty() || !SRTQTime::parseSrtText(field->text(), &ms)) {
        refuse(tr("error format '00:00:00,000'"));
        return;
    }
    if (!line) {
        field->setStyleSheet(kGreenBorder);
        field->setToolTip(QString());
        return;
    }
    if (start) {
        // A start typed beyond the end moves the subtitle: the end follows by the subtitle's
        // length, so that a subtitle can be moved by editing its start alone.
        qint64 end = line->outtime;
        if (ms >= line->outtime) {
            end = ms + std::max<qint64>(1, line->outtime - line->intime);
            if (end > SRTQTime::kMaxSrtMs) {
                refuse(tr("结束时间不能超过 99:59:59,999"));
                return;
            }
        }
        const bool moved = ms != line->intime;
        task->subtitles().setTimes(SRTQListWidget::subtitleIndex(task, uuid), ms, end);
        m_ui->lineEdit_2->setText(timeText(end));
        // The end field now shows a stored time again: an earlier refusal there no longer holds.
        m_ui->lineEdit_2->setStyleSheet(kGreenBorder);
        m_ui->lineEdit_2->setToolTip(QString());
        field->setStyleSheet(kGreenBorder);
        field->setToolTip(QString());
        // The list keeps its rows in order of their start: it moves this one (later, not inside
        // this field's own signal).
        if (moved)
            emit startTimeChanged(uuid);
        return;
    } else {
        // A subtitle that would end before it starts, or with it, is never shown and no SRT
        // reader reads it as written.
        if (ms <= line->intime) {
            refuse(tr("结束时间必须晚于开始时间"));
            return;
        }
        task->subtitles().setTimes(SRTQListWidget::subtitleIndex(task, uuid), line->intime, ms);
    }
    field->setStyleSheet(kGreenBorder);
    field->setToolTip(QString());
}

void SRTCustomItem::applyText()
{
    const QString text = m_ui->textEdit->toPlainText();
    if (text.isEmpty()) {
        // A subtitle's text cannot be emptied through its row: it keeps the old one.
        m_ui->textEdit->setStyleSheet(kRedBorder);
        return;
    }
    m_ui->textEdit->setStyleSheet(kGreenBorder);
    if (task)
        task->subtitles().setText(SRTQListWidget::subtitleIndex(task, uuid), text);
}

void SRTCustomItem::applyTranslation()
{
    const QString text = m_ui->textEdit_2->toPlainText();
    if (text.isEmpty() || translationLanguage.isEmpty())
        return;
    if (task)
        task->subtitles().setTranslation(SRTQListWidget::subtitleIndex(task, uuid), translationLanguage, text);
}

void SRTCustomItem::seekToMiddle()
{
    const My_sub_ok *line = SRTQListWidget::findSubtitle(task, uuid);
    if (!line)
        return;
    const auto t = qint64(line->intime + (line->outtime - line->intime) * 0.5);
    emit setVideoPosition(t);
}

void SRTCustomItem::insertCurrentTime(QLineEdit *field)
{
    if (PlayerFrameSource *player = shownPlayer())
        lastPosition = player->getPosition();
    field->setText(timeText(lastPosition));
}

void SRTCustomItem::insertRecognizedText()
{
    PlayerFrameSource *player = shownPlayer();
    if (!player)
        return;
    QImage image;
    QString text;
    if (player->recognizeCurrentFrame(&image, &text))
        m_ui->textEdit->textCursor().insertText(text);
}

PlayerFrameSource *SRTCustomItem::shownPlayer() const
{
    if (!videoWindow || !videoWindow->isVisible())
        return nullptr;
    return qobject_cast<PlayerFrameSource *>(videoWindow.data());
}

void SRTCustomItem::showTimeMenu(QLineEdit *field, const QPoint &pos)
{
    QMenu *menu = field->createStandardContextMenu();
    QAction *insert = menu->addAction(tr("插入当前时间点"));
    // The menu runs its own event loop, in which a rebuild of the list may delete this row.
    QPointer<SRTCustomItem> self(this);
    QAction *chosen = menu->exec(field->mapToGlobal(pos));
    delete menu;
    if (chosen == insert && self)
        insertCurrentTime(field);
}

void SRTCustomItem::showTextMenu(const QPoint &pos)
{
    QMenu *menu = m_ui->textEdit->createStandardContextMenu(pos);
    QAction *recognise = menu->addAction(tr("识别当前时间内容"));
    QPointer<SRTCustomItem> self(this);
    QAction *chosen = menu->exec(m_ui->textEdit->mapToGlobal(pos));
    delete menu;
    if (chosen == recognise && self)
        insertRecognizedText();
}
