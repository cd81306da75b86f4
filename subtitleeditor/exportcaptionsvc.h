#pragma once
// The export dialog of one task's subtitles: layout (source, translation, both in either order)
// and type (SRT or TXT), a preview of the text, copy to the clipboard and save to a file.
// The layout is stored in the task at once; the type is the dialog's own.
//
// GUI thread only. The task is not owned (guarded pointer).

#include <QDialog>
#include <QPointer>

class QAbstractButton;
class My_video_subORC;

QT_BEGIN_NAMESPACE
namespace Ui {
class ExportCaptionsVCClass;
}
QT_END_NAMESPACE

class ExportCaptionsVC : public QDialog
{
    Q_OBJECT
public:
    explicit ExportCaptionsVC(QWidget *parent = nullptr);
    ~ExportCaptionsVC() override;

    // Binds the dialog to its task. Called once, before the dialog is shown.
    void setTask(My_video_subORC *task);

    // Writes `text` to `path` as UTF-8 without byte-order mark, line ends CR LF, all or nothing
    // (a failed write leaves any earlier file as it was). False with a readable reason otherwise.
    static bool writeTextFile(const QString &path, const QString &text, QString *error);

    int subtitleType = 0;  // 0 SRT, 1 TXT

    Ui::ExportCaptionsVCClass *form() const { return m_ui; }

private slots:
    void refreshPreview();
    void onLayoutClicked(QAbstractButton *button);
    void onTypeClicked(QAbstractButton *button);
    void copyText();
    void saveFile();

private:
    // An SRT whose times a reader cannot read as written is not copied or saved: the reason is
    // shown and true returned.
    bool refuseUnwritableTimes();

    Ui::ExportCaptionsVCClass *m_ui = nullptr;
    QPointer<My_video_subORC> task;
};
