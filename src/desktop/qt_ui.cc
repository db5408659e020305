#include "desktop/qt_ui.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

#include "desktop/form_window.h"

namespace qz::desktop {

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Line height of the standard desktop font (DejaVu Sans or a similar 9 to 10
// point face at 96 dpi) that the forms' pixel geometry is drawn for.
constexpr double kDesignLineHeight = 15.0;

}  // namespace

double ScaleForFont(const QFont& font) {
  return std::max(1.0, QFontMetrics(font).height() / kDesignLineHeight);
}

QStringList NameFiltersOf(std::string_view filter) {
  QStringList parts = Q(filter).split('|');
  QStringList result;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    QString listed = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString();
    if (description.isEmpty() && listed.isEmpty()) continue;
    QString patterns = listed.isEmpty() ? QStringLiteral("*") : QString(listed).replace(';', ' ');
    if (description.isEmpty()) description = patterns;
    // Qt reads the patterns from the parentheses of the name, separated by
    // blanks.
    QString windows_form = '(' + listed + ')';
    QString qt_form = '(' + patterns + ')';
    if (!listed.isEmpty() && description.contains(windows_form)) {
      description.replace(windows_form, qt_form);
    } else if (!description.contains(qt_form)) {
      description += ' ' + qt_form;
    }
    result << description;
  }
  if (result.isEmpty()) result << QStringLiteral("All files (*)");
  return result;
}

QtUi::QtUi() : scale_(ScaleForFont(QApplication::font())) {}

QtUi::~QtUi() {
  for (auto& [form, window] : modeless_) {
    // The forms outlive this Ui; their unload must not call back into it.
    const_cast<ui::Form*>(form)->on_unload = nullptr;
    delete window.data();
  }
}

QWidget* QtUi::Owner() const {
  if (!modal_stack_.empty()) return modal_stack_.back();
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return main_window_.data();
}

FormWindow* QtUi::WindowOf(const ui::Form& form) const {
  for (FormWindow* w : modal_stack_) {
    if (&w->form() == &form) return w;
  }
  auto it = modeless_.find(&form);
  return it == modeless_.end() ? nullptr : it->second.data();
}

void QtUi::ShowModal(ui::Form& form) {
  bool unloaded = false;
  QEventLoop loop;
  QPointer<FormWindow> window;
  auto on_unload = [&] {
    unloaded = true;
    if (window) window->Detach();
    loop.exit();
  };
  form.on_unload = on_unload;
  form.Load();
  form.on_unload = on_unload;
  if (unloaded || !form.loaded()) {
    form.on_unload = nullptr;
    return;
  }
  // Owned here, but parented to its owner window for placement and
  // stacking; QPointer notices if the owner takes it down first.
  window = new FormWindow(form, *this, scale_, Owner());
  window->setWindowModality(Qt::ApplicationModal);
  FormWindow* raw = window.data();
  modal_stack_.push_back(raw);
  window->show();
  window->raise();
  window->activateWindow();
  window->Start();
  if (on_form_shown) on_form_shown(*window);
  if (!unloaded) loop.exec(QEventLoop::DialogExec);
  modal_stack_.erase(std::find(modal_stack_.begin(), modal_stack_.end(), raw));
  form.on_unload = nullptr;
  delete window.data();
}

void QtUi::ShowModeless(ui::Form& form) {
  if (FormWindow* open = WindowOf(form); open && !open->detached()) {
    open->raise();
    open->activateWindow();
    return;
  }
  bool unloaded = false;
  form.on_unload = [&unloaded] { unloaded = true; };
  form.Load();
  if (unloaded || !form.loaded()) {
    form.on_unload = nullptr;
    return;
  }
  QPointer<FormWindow> window = new FormWindow(form, *this, scale_, Owner());
  modeless_[&form] = window;
  form.on_unload = [this, window, &form] {
    if (!window) return;
    window->Detach();
    auto it = modeless_.find(&form);
    if (it != modeless_.end() && it->second == window) modeless_.erase(it);
    // The window may be inside its own handler: it goes once that returns.
    window->deleteLater();
  };
  window->show();
  window->Start();
  if (on_form_shown) on_form_shown(*window);
}

int TitleBarWidth(const QString& title) {
  // The title bar's font is the window manager's; the application's bold
  // font is a fair stand-in. The allowance holds its buttons and margins.
  constexpr int kTitleBarButtons = 120;
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtons;
}

MsgBoxResult QtUi::ShowBox(const BoxRequest& request) {
  QString body = Q(request.text);
  body.replace("\r\n", "\n").replace('\r', '\n');
  QMessageBox box(Owner());
  box.setWindowTitle(Q(request.title));
  box.setTextFormat(Qt::PlainText);
  box.setText(body);
  // The system's boxes carry no icon: none of them asks for one.
  box.setIcon(QMessageBox::NoIcon);
  if (!request.details.empty()) box.setDetailedText(Q(request.details));
  if (request.buttons == MsgBoxButtons::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  // A short text makes a narrow box whose title bar would cut the title
  // short; QMessageBox ignores a minimum width, but not a spacer in its grid.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  int answer = box.exec();
  if (request.buttons == MsgBoxButtons::kOkOnly) return MsgBoxResult::kOk;
  return answer == QMessageBox::Yes ? MsgBoxResult::kYes : MsgBoxResult::kNo;
}

std::optional<std::string> QtUi::FileDialog(FileDialogMode mode, std::string_view filter) {
  QFileDialog dialog(Owner());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(NameFiltersOf(filter));
  if (mode == FileDialogMode::kOpen) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace qz::desktop
