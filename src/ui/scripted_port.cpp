// ScriptedPort: the recording, scripted UI port of tests.
#include "ui/scripted_port.h"

namespace canalix::ui {

// Every enumerator has a case; "?" is reached only for a value outside the enum.
const char* callKindName(CallKind kind) {
  switch (kind) {
    case CallKind::kInfo:
      return "info";
    case CallKind::kStop:
      return "stop";
    case CallKind::kAlert:
      return "alert";
    case CallKind::kQuestion:
      return "question";
    case CallKind::kTone:
      return "tone";
    case CallKind::kNotice:
      return "notice";
    case CallKind::kProgressBegin:
      return "progress-begin";
    case CallKind::kProgressStep:
      return "progress-step";
    case CallKind::kProgressEnd:
      return "progress-end";
    case CallKind::kOpenFile:
      return "open-file";
    case CallKind::kSaveFile:
      return "save-file";
    case CallKind::kChooseFolder:
      return "choose-folder";
  }
  return "?";
}

// Copies of the matching calls, in the order they were made.
std::vector<PortCall> ScriptedPort::callsOf(CallKind kind) const {
  std::vector<PortCall> out;
  for (const PortCall& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

// A failed lock in writeRecord, for instance, shows here as {400, 200}.
std::vector<int> ScriptedPort::toneFrequencies() const {
  std::vector<int> out;
  for (const PortCall& c : callsOf(CallKind::kTone)) out.push_back(c.hertz);
  return out;
}

namespace {

// Turns each CR and LF into the two characters \r or \n, so every call stays on one dump line.
std::string escapeBreaks(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// A tone has empty title and text: "tone |  |  | 400 Hz 110 ms".
std::string ScriptedPort::dump() const {
  std::string out;
  for (const PortCall& c : calls_) {
    out += callKindName(c.kind);
    out += " | " + escapeBreaks(c.title) + " | " + escapeBreaks(c.text);
    if (c.kind == CallKind::kTone)
      out += " | " + std::to_string(c.hertz) + " Hz " + std::to_string(c.milliseconds) + " ms";
    out += '\n';
  }
  return out;
}

// The returned reference lets callers fill the extra fields; it is valid only until the next call
// is recorded, since push_back may reallocate.
PortCall& ScriptedPort::record(CallKind kind, std::string_view title, std::string_view text) {
  calls_.push_back(PortCall{kind, std::string(title), std::string(text)});
  return calls_.back();
}

void ScriptedPort::info(std::string_view text, std::string_view title) {
  // The title is kept with boxTitle's default applied, as a real box would show it.
  record(CallKind::kInfo, boxTitle(BoxKind::kInfo, title), text);
}

void ScriptedPort::stop(std::string_view text, std::string_view title) {
  record(CallKind::kStop, boxTitle(BoxKind::kStop, title), text);
}

void ScriptedPort::alert(std::string_view text, std::string_view title) {
  record(CallKind::kAlert, boxTitle(BoxKind::kAlert, title), text);
}

bool ScriptedPort::yesNo(std::string_view text, std::string_view title, DefaultAnswer defaultAnswer) {
  // Recorded before the script is checked, so an unscripted question still appears in calls() and
  // dump().
  PortCall& call = record(CallKind::kQuestion, boxTitle(BoxKind::kQuestion, title), text);
  call.defaultAnswer = defaultAnswer;
  if (answers_.empty()) {
    throw UnscriptedCall("pregunta sin respuesta en el guion: " + call.title + " / " + call.text);
  }
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

void ScriptedPort::tone(int hertz, int milliseconds) {
  // Recorded only; returns at once, with no wait.
  PortCall& call = record(CallKind::kTone, {}, {});
  call.hertz = hertz;
  call.milliseconds = milliseconds;
}

void ScriptedPort::notice(std::string_view text) { record(CallKind::kNotice, {}, text); }

void ScriptedPort::progressBegin(std::string_view title, std::string_view text, int maximum) {
  // progressBeginCancellable is not overridden, so a cancellable meter is recorded here too. The
  // step count restarts for each meter.
  record(CallKind::kProgressBegin, title, text).value = maximum;
  progressSteps_ = 0;
}

void ScriptedPort::progressStep(int value, std::string_view text) {
  record(CallKind::kProgressStep, {}, text).value = value;
  ++progressSteps_;
}

// -1 never cancels; 0 cancels before any step; 3 cancels once three steps are taken. cancelAfter_
// is not reset, so it applies to every later meter.
bool ScriptedPort::progressCancelled() { return cancelAfter_ >= 0 && progressSteps_ >= cancelAfter_; }

void ScriptedPort::progressEnd() { record(CallKind::kProgressEnd, {}, {}); }

std::optional<std::filesystem::path> ScriptedPort::nextFile(CallKind kind, std::string_view title,
                                                            const std::vector<FileFilter>& filters) {
  // The text of a file choice names the type it opens on, when one is preselected.
  std::string preselected;
  // When several filters are marked, the last one's pattern is kept.
  for (const FileFilter& f : filters)
    if (f.preselected) preselected = f.pattern;
  record(kind, title, preselected);
  // Open, save and folder choices share this one queue; a scripted nullopt acts as the user
  // cancelling.
  if (files_.empty()) {
    throw UnscriptedCall("elección de fichero sin respuesta en el guion: " + std::string(title));
  }
  auto file = files_.front();
  files_.pop_front();
  return file;
}

std::optional<std::filesystem::path> ScriptedPort::openFile(std::string_view title,
                                                            const std::filesystem::path&,
                                                            const std::vector<FileFilter>& filters) {
  return nextFile(CallKind::kOpenFile, title, filters);
}

std::optional<std::filesystem::path> ScriptedPort::saveFile(std::string_view title,
                                                            const std::filesystem::path& suggested,
                                                            const std::vector<FileFilter>& filters) {
  // Kept before the script is checked, so it is recorded even when the call throws.
  suggestedFiles_.push_back(suggested);
  return nextFile(CallKind::kSaveFile, title, filters);
}

std::optional<std::filesystem::path> ScriptedPort::chooseFolder(std::string_view title,
                                                                const std::filesystem::path&) {
  // No filters, so the recorded text is empty.
  return nextFile(CallKind::kChooseFolder, title);
}

}  // namespace canalix::ui
