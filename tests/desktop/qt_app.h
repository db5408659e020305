#ifndef QUENZIL_TESTS_DESKTOP_QT_APP_H_
#define QUENZIL_TESTS_DESKTOP_QT_APP_H_

#include <QWidget>
#include <functional>
#include <string>

// Shared pieces of the desktop tests: one QApplication for the whole test
// program (offscreen unless the environment chose a platform), answering
// modal windows from inside their nested loops, and saving screenshots.
namespace qz::desktop::testing {

// Polls for the application's active modal widget for which `accept` returns
// true and runs `act` on it once, from inside the modal's own event loop.
// When nothing acceptable appears within `timeout_ms`, every modal window
// still open is closed (so a broken test fails instead of hanging) and the
// failure is recorded through GoogleTest.
void WhenModal(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> act,
               int timeout_ms = 10000);

// Shorthands: the next modal whose window title is `title` / that is a
// QMessageBox whose text is `text`.
void WhenModalTitled(const std::string& title, std::function<void(QWidget*)> act,
                     int timeout_ms = 10000);
// Answers the next message box with the standard button `button` and hands
// its text and title to `seen` first.
void AnswerBox(
    int button,
    std::function<void(const std::string& text, const std::string& title)> seen = nullptr,
    int timeout_ms = 10000);

// Closes every modal window that is still open: message boxes by their
// escape button, other dialogs by their close box. Call at the end of tests
// that open modals.
void CloseAllModals();

// Saves `widget`'s image as QZ_BINARY_DIR/screenshots/<name>.png and
// returns the path.
std::string SaveScreenshot(QWidget& widget, const std::string& name);

// Processes events for `ms` milliseconds (or until `done` returns true).
void Pump(int ms, const std::function<bool()>& done = nullptr);

}  // namespace qz::desktop::testing

#endif  // QUENZIL_TESTS_DESKTOP_QT_APP_H_
