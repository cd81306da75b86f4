#pragma once
// The update check: asks the maker's web site once whether a newer version than the running one
// exists, and offers it in a message box (open the product page, skip this version for good, or
// ask again at the next start).
//
// Threads: fetchLatest() blocks on the network (short time-outs) and runs on a worker thread;
// the checker is not used by two threads at once. The dialog and skipLatestVersion() run on the
// GUI thread.

#include <QFuture>
#include <QSettings>

#include <condition_variable>
#include <mutex>
#include <string>

class UpdateChecker
{
public:
    explicit UpdateChecker(double currentVersion);

    // Queries the update service and returns hasUpdate. Never throws: a failure or a reply of
    // an unexpected shape means no update (diagnostics on standard output and error).
    bool fetchLatest();
    // Remembers latestVersion as the version not to offer again ("info/skipVersion").
    void skipLatestVersion();
    // The number with three decimals: 2.8 -> "2.800".
    static std::string formatVersion(double version);

    std::string slug;
    std::string productPageUrl;
    double currentVersion = 0.0;
    double skipVersion = 0.0;
    bool hasUpdate = false;
    double latestVersion = 0.0;
    std::string releaseNotes;
    QSettings settings;

    // Where the query goes (the update service's build settings).
    std::string host;
    int port = 80;
    // Connection and read time-outs of the query, in seconds. The read time-out restarts with
    // every byte, so a server that sends slowly is ended by the overall limit.
    int connectTimeoutSeconds = 3;
    int readTimeoutSeconds = 5;
    int overallTimeoutSeconds = 20;
    // A reply larger than this is no answer of the update service.
    std::size_t maxReplyBytes = 4u << 20;
    // The release notes shown in the box are cut to this many characters and lines.
    static constexpr int kMaxShownNoteChars = 2000;
    static constexpr int kMaxShownNoteLines = 20;

    // Any thread. Ends a query under way at once (it then finds no update), and every later
    // one before it starts: the program is about to end.
    void cancel();

private:
    bool readReply(const std::string &body);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
};

// The release notes as the box shows them: at most kMaxShownNoteChars characters and
// kMaxShownNoteLines lines, with a mark where they were cut.
QString shownReleaseNotes(const std::string &notes);

// GUI thread. Runs the check of the running version (the application version) off the GUI
// thread and, when it finds an update, shows the dialog on the GUI thread. The future finishes
// after the dialog (if any) has been answered.
QFuture<void> checkForUpdate();

// GUI thread. The update dialog for the checker's latest version, and what its answer does.
void showUpdateDialog(UpdateChecker &checker);
