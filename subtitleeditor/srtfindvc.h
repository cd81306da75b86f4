#pragma once
// The find-and-replace window of the subtitle list editor. It works on the rows' text fields, not
// on the task: it highlights matches, steps through the matching rows and replaces inside the
// fields, whose own change handlers then write the new text into the subtitles.
//
// GUI thread only. The list is not owned: it is held through a guarded pointer and the window
// closes itself when the list is destroyed.

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QListWidget;
class QTextDocument;

QT_BEGIN_NAMESPACE
namespace Ui {
class SrtFindVCClass;
}
QT_END_NAMESPACE

class SrtFindVC : public QWidget
{
    Q_OBJECT
public:
    explicit SrtFindVC(QWidget *parent = nullptr);
    ~SrtFindVC() override;

    // The list to search (an SRTQListWidget). Must be called before the window is used.
    void setListWidget(QListWidget *list);

    QList<int> matches;    // rows that matched the last search, ascending
    int currentMatch = 0;  // position in `matches` of the row shown last; -1 when a search starts

    Ui::SrtFindVCClass *form() const { return m_ui; }

    // Places the window (before it is shown) over the top right part of `anchor`, the window
    // whose list it searches, and always wholly within the free area of that window's screen:
    // left to the window manager it may open at an edge of the screen, away from the list.
    void placeNear(const QWidget *anchor);

    // Marks (replace false: yellow background) or replaces (replace true: by `replacement`)
    // every match of the pattern `pattern` (case ignored, never across a line) in `document`, as
    // one undo step. A match of length 0 is not marked or replaced and the search moves on past
    // it. True when at least one non-empty match was found.
    static bool markDocument(QTextDocument *document, const QString &pattern, bool replace,
                             const QString &replacement = QString());

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void switchMode(QAbstractButton *button);
    void search();
    void findPrevious();
    void findNext();
    void replaceCurrent();
    void replaceAll();

private:
    bool markRow(int row, const QString &pattern, bool replace);
    void replaceInRow(int row);
    void clearHighlights();
    static void clearDocument(QTextDocument *document);
    // Scrolls row `row` into view and selects it; false when the row is gone.
    bool showRow(int row);

    Ui::SrtFindVCClass *m_ui = nullptr;
    QPointer<QListWidget> listWidget;
};
