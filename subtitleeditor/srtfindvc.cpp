/*
 * Searches and replaces inside the text fields of a subtitle list's row widgets. A search marks
 * every match in each row's text documents and records the matching rows in `matches`. Previous
 * and next step through those rows with wraparound, selecting each one and scrolling to it. A
 * replacement edits a row's documents after a short timer, and the rows' own textChanged handlers
 * store the new text. `setListWidget` must come before any search; closing the window removes the
 * highlights.
 */
#include "subtitleeditor/srtfindvc.h"

#include "subtitleeditor/srtcustomitem.h"
#include "widgets/userdialogs.h"
#include "ui_srtcustomitem.h"
#include "ui_srtfindvc.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace {

// Null when there is no list, when the row is out of range, or when the item's widget is not an
// SRTCustomItem.
SRTCustomItem *rowOf(QListWidget *list, int row)
{
    if (!list)
        return nullptr;
    QListWidgetItem *item = list->item(row);
    return item ? qobject_cast<SRTCustomItem *>(list->itemWidget(item)) : nullptr;
}

}  // namespace

void SrtFindVC::placeNear(const QWidget *anchor)
{
    QScreen *screen = anchor ? anchor->screen() : this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame of a window not yet shown is unknown: room for a common title bar and border.
    const QSize frame(16, 40);
    // The size grows to the size hint, is capped at the free area minus the frame allowance, but
    // never goes below the minimum size hint. Example: area 1920x1040 with hint 500x300 gives
    // inner 500x300 and outer 516x340.
    const QSize inner = size().expandedTo(sizeHint()).boundedTo(area.size() - frame).expandedTo(minimumSizeHint());
    resize(inner);
    const QSize outer = inner + frame;
    // A little in from the anchor's top right corner: over the subtitle list, below the title bar.
    QPoint at = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
    if (anchor) {
        const QRect anchorFrame = anchor->frameGeometry();
        // With the example above and an anchor frame whose right edge is at 1919 and top at 0,
        // this gives x = 1920 - 516 - 24 = 1380 and y = 60.
        at = QPoint(anchorFrame.right() + 1 - outer.width() - 24, anchorFrame.top() + 60);
    }
    // Keeps the outer frame inside the area (the largest allowed x in the example is 1404, so 1380
    // stays). When the window is wider than the area, max wins and the window is aligned to the
    // area's left edge.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - outer.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - outer.height())));
    move(at);
}

SrtFindVC::SrtFindVC(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::SrtFindVCClass)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("查找和替换"));
    m_ui->label_3->hide();
    m_ui->replace_lineEdit->hide();
    m_ui->replace_now_pushButton->hide();
    m_ui->replace_all_pushButton->hide();

    connect(m_ui->buttonGroup, &QButtonGroup::buttonClicked, this, &SrtFindVC::switchMode);
    // Enter in the find field runs the search through its button, so it goes through the same path
    // as a click.
    connect(m_ui->find_lineEdit, &QLineEdit::returnPressed, m_ui->search_pushButton, &QPushButton::click);
    connect(m_ui->search_pushButton, &QPushButton::clicked, this, &SrtFindVC::search);
    connect(m_ui->Previous_pushButton, &QPushButton::clicked, this, &SrtFindVC::findPrevious);
    connect(m_ui->next_pushButton, &QPushButton::clicked, this, &SrtFindVC::findNext);
    connect(m_ui->replace_now_pushButton, &QPushButton::clicked, this, &SrtFindVC::replaceCurrent);
    connect(m_ui->replace_all_pushButton, &QPushButton::clicked, this, &SrtFindVC::replaceAll);
}

SrtFindVC::~SrtFindVC()
{
    delete m_ui;
}

void SrtFindVC::setListWidget(QListWidget *list)
{
    listWidget = list;
    // The window belongs to its list: when the list goes (its video window closed), so does it.
    // `destroyed` comes from the list's QWidget destructor, when its list parts are gone but the
    // guarded pointer does not know it yet: closing must not walk the list's rows any more.
    if (list) {
        // `this` is the context object, so the connection is dropped if this window is destroyed
        // before the list.
        connect(list, &QObject::destroyed, this, [this] {
            listWidget = nullptr;
            close();
        });
    }
}

void SrtFindVC::switchMode(QAbstractButton *button)
{
    // Only the replace radio button shows the replacement controls; any other button in the group
    // hides them.
    const bool replace = button == m_ui->replace_radioButton;
    m_ui->label_3->setVisible(replace);
    m_ui->replace_lineEdit->setVisible(replace);
    m_ui->replace_now_pushButton->setVisible(replace);
    m_ui->replace_all_pushButton->setVisible(replace);
}

bool SrtFindVC::markDocument(QTextDocument *document, const QString &pattern, bool replace, const QString &replacement)
{
    if (!document)
        return false;
    // The text typed by the user is a regular expression, so "a.b" also matches "axb". An invalid
    // pattern returns false and changes nothing, which the search reports as "no match".
    const QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid())
        return false;

    // Starts from the character format at the document's start and adds a yellow background; the
    // whole format is merged over each match.
    QTextCharFormat mark = QTextCursor(document).charFormat();
    mark.setBackground(QColor(Qt::yellow));

    bool found = false;
    QTextCursor editor(document);
    editor.beginEditBlock();
    // Block by block, so no match crosses a line break. A block's matches are taken from its
    // text before any change and applied from the last to the first: every position stays valid,
    // and a replacement is never searched again. Matches of length 0 (x*, ^) are skipped; the
    // global match moves past them on its own, so the search always ends.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QList<QPair<int, int>> spans;
        QRegularExpressionMatchIterator it = re.globalMatch(block.text());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (m.capturedLength() > 0)
                spans.append({m.capturedStart(), m.capturedLength()});
        }
        if (spans.isEmpty())
            continue;
        found = true;
        // Example: block "ab ab" with pattern "ab" gives spans (0,2) and (3,2). Replacing at 3
        // first leaves position 0 still correct.
        for (auto s = spans.crbegin(); s != spans.crend(); ++s) {
            editor.setPosition(block.position() + s->first);
            editor.setPosition(block.position() + s->first + s->second, QTextCursor::KeepAnchor);
            if (replace)
                editor.insertText(replacement);
            else
                editor.mergeCharFormat(mark);
        }
    }
    editor.endEditBlock();
    return found;
}

bool SrtFindVC::markRow(int row, const QString &pattern, bool replace)
{
    SRTCustomItem *item = rowOf(listWidget, row);
    if (!item)
        return false;
    const QString replacement = m_ui->replace_lineEdit->text();
    // The translation field is searched only while it is visible within the row. The row counts as
    // a match when either field matched.
    const bool a = markDocument(item->form()->textEdit->document(), pattern, replace, replacement);
    bool b = false;
    if (item->form()->textEdit_2->isVisibleTo(item))
        b = markDocument(item->form()->textEdit_2->document(), pattern, replace, replacement);
    item->form()->textEdit->update();
    item->form()->textEdit_2->update();
    return a || b;
}

void SrtFindVC::search()
{
    // The matches are reset before the early return, so an empty pattern also leaves previous and
    // next reporting that a search is needed first.
    matches.clear();
    currentMatch = -1;
    const QString pattern = m_ui->find_lineEdit->text();
    if (pattern.isEmpty() || !listWidget)
        return;
    // Highlights from an earlier search are removed from all rows before the new ones are marked.
    clearHighlights();
    for (int r = 0; r < listWidget->count(); ++r)
        if (rowOf(listWidget, r) && markRow(r, pattern, false))
            matches.append(r);
    if (!matches.isEmpty())
        m_ui->next_pushButton->click();
    else
        Quorvin::showMessage(this, QMessageBox::Information, QString(), tr("没有查到 %1 匹配内容").arg(pattern));
}

bool SrtFindVC::showRow(int row)
{
    if (!listWidget)
        return false;
    QListWidgetItem *item = listWidget->item(row);
    if (!item)
        return false;
    listWidget->scrollToItem(item, QAbstractItemView::EnsureVisible);
    listWidget->clearSelection();
    item->setSelected(true);
    return true;
}

void SrtFindVC::findPrevious()
{
    if (matches.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Information, QString(), tr("先查找"));
        return;
    }
    // Wraps backwards: from 0 it goes to the last match.
    currentMatch = currentMatch - 1 < 0 ? int(matches.size()) - 1 : currentMatch - 1;
    showRow(matches.at(currentMatch));
}

void SrtFindVC::findNext()
{
    if (matches.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Information, QString(), tr("请先查找"));
        return;
    }
    // Wraps forwards: from the last match it goes to 0.
    currentMatch = currentMatch + 1 >= matches.size() ? 0 : currentMatch + 1;
    showRow(matches.at(currentMatch));
}

void SrtFindVC::replaceCurrent()
{
    if (matches.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Information, QString(), tr("请先查找"));
        return;
    }
    // The clamp keeps the index inside `matches` whatever currentMatch holds.
    const int row = matches.value(qBound(0, currentMatch, int(matches.size()) - 1));
    if (!showRow(row))
        return;
    // The row is selected first and replaced 300 ms later. The pattern is read from the find field
    // when the timer fires, not now.
    QTimer::singleShot(300, this, [this, row] { replaceInRow(row); });
}

void SrtFindVC::replaceAll()
{
    if (matches.isEmpty()) {
        Quorvin::showMessage(this, QMessageBox::Information, QString(), tr("请先查找"));
        return;
    }
    // Each matching row gets its own 50 ms timer. The timers fire after this loop ends, in the
    // order of `matches`.
    for (int row : std::as_const(matches)) {
        if (!showRow(row))
            continue;
        QTimer::singleShot(50, this, [this, row] { replaceInRow(row); });
    }
}

void SrtFindVC::replaceInRow(int row)
{
    // The list may have gone or changed while the timer ran: a missing row does nothing.
    markRow(row, m_ui->find_lineEdit->text(), true);
}

void SrtFindVC::clearDocument(QTextDocument *document)
{
    // Removes the foreground and background and then sets a fully transparent background over the
    // whole document, as one undo step.
    QTextCursor cursor(document);
    QTextCharFormat plain = cursor.charFormat();
    plain.clearForeground();
    plain.clearBackground();
    plain.setBackground(QColor(0, 0, 255, 0));
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(plain);
    cursor.endEditBlock();
}

void SrtFindVC::clearHighlights()
{
    if (!listWidget)
        return;
    // Every row is cleared, not only the rows listed in `matches`.
    for (int r = 0; r < listWidget->count(); ++r) {
        SRTCustomItem *item = rowOf(listWidget, r);
        if (!item)
            continue;
        clearDocument(item->form()->textEdit->document());
        if (item->form()->textEdit_2->isVisibleTo(item))
            clearDocument(item->form()->textEdit_2->document());
        item->form()->textEdit->update();
        item->form()->textEdit_2->update();
    }
}

void SrtFindVC::closeEvent(QCloseEvent *event)
{
    // When the close comes from the list's destruction, listWidget is already null, so this
    // returns without touching the rows.
    clearHighlights();
    QWidget::closeEvent(event);
}
