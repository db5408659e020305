/*
 * Lets a test act on modal windows while the call that opened them is still blocked. The waiting
 * helpers are called before that call: a timer parented to the application keeps firing inside the
 * nested event loop, and the action it runs there has to end the modal so the test can go on.
 * WhenModalTitled and AnswerBox only supply a predicate and an action to WhenModal, whose timeout
 * falls back on CloseAllModals. It all relies on the QApplication that the registered environment
 * creates.
 */
#include "qt_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "desktop/form_window.h"

namespace qz::desktop::testing {

namespace {

// One application for the whole program, made before the first test and
// destroyed after the last one.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so both are static and outlive it.
    static int argc = 1;
    static char name[] = "qz_desktop_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

void WhenModal(std::function<bool(QWidget*)> accept, std::function<void(QWidget*)> act,
               int timeout_ms) {
  auto* poll = new QTimer(qApp);
  // The time runs from this call, not from the moment a modal opens.
  auto deadline = std::make_shared<QDeadlineTimer>(timeout_ms);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, accept, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && accept(modal)) {
      // Stopped before act runs, because act may spin an event loop of its own and another tick
      // would then run it twice. The timer is in the middle of emitting its signal, hence
      // deleteLater instead of delete.
      poll->stop();
      poll->deleteLater();
      act(modal);
      return;
    }
    if (deadline->hasExpired()) {
      poll->stop();
      poll->deleteLater();
      ADD_FAILURE() << "no matching modal window appeared; the one active is "
                    << (modal ? modal->windowTitle().toStdString() : std::string("none"));
      CloseAllModals();
    }
  });
  poll->start();
}

void WhenModalTitled(const std::string& title, std::function<void(QWidget*)> act, int timeout_ms) {
  WhenModal([title](QWidget* w) { return w->windowTitle().toStdString() == title; }, std::move(act),
            timeout_ms);
}

void AnswerBox(int button,
               std::function<void(const std::string& text, const std::string& title)> seen,
               int timeout_ms) {
  WhenModal([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
            [button, seen](QWidget* w) {
              auto* box = qobject_cast<QMessageBox*>(w);
              if (seen) seen(box->text().toStdString(), box->windowTitle().toStdString());
              QAbstractButton* b = box->button(static_cast<QMessageBox::StandardButton>(button));
              if (b == nullptr) {
                ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
                // Without a button to click, the box would keep the test blocked in its loop.
                box->reject();
                return;
              }
              b->click();
            },
            timeout_ms);
}

void CloseAllModals() {
  // The bound keeps a window that refuses to close from looping here forever.
  for (int round = 0; round < 20; ++round) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (QAbstractButton* escape = box->escapeButton()) {
        escape->click();
      } else {
        box->reject();
      }
    } else {
      modal->close();
      // A form whose close box does not unload it is unloaded outright.
      if (auto* form_window = qobject_cast<FormWindow*>(modal);
          form_window && QApplication::activeModalWidget() == modal) {
        form_window->form().Unload();
      }
    }
    QApplication::processEvents();
  }
}

std::string SaveScreenshot(QWidget& widget, const std::string& name) {
  QDir dir(QString(QZ_BINARY_DIR) + "/screenshots");
  dir.mkpath(".");
  QString path = dir.filePath(QString::fromStdString(name) + ".png");
  widget.grab().save(path);
  return path.toStdString();
}

void Pump(int ms, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  // done is checked after each batch of events, so with ms at 0 neither events nor done get a
  // turn.
  while (clock.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (done && done()) return;
  }
}

}  // namespace qz::desktop::testing
