// The small layout pieces every record dialog builds its pages from: a form
// with right-aligned captions, a row of widgets, a caption tied to its field,
// the closing row of buttons, and the key a dialog files its controls under.
#pragma once

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <initializer_list>
#include <string>
#include <string_view>

#include "store/names.h"

namespace canalix::ui {

// A form whose captions stand right-aligned before their fields, the fields
// at their own width (not stretched to the dialog's).
QFormLayout* rightAlignedForm();

// The widgets side by side, left-aligned, in a holder without margins.
QWidget* widgetRow(std::initializer_list<QWidget*> widgets);

// A caption showing `utf8` whose mnemonic focuses `buddy`.
QLabel* captionFor(std::string_view utf8, QWidget* buddy);

// A push button with the bitmap `bitmap`, `text` and `tooltip` (UTF-8), the
// hand cursor, named `objectName`; Enter reaches it only as the default button.
QPushButton* dialogButton(std::string_view bitmap, std::string_view text, std::string_view tooltip,
                          const char* objectName, QWidget* parent);

// A browser's button: with a `caption`, a push button with the bitmap before
// it; without one (empty), a flat picture button of the bitmap alone. Both
// show the hand cursor and `tooltip` (UTF-8), and never take Enter.
QAbstractButton* browserButton(std::string_view bitmap, std::string_view caption, std::string_view tooltip,
                               QWidget* parent);

// The dialog's closing buttons, in the order given, pushed to the right edge.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);

// The key a control named `name` is filed under: upper case, so that every
// spelling of a field name finds the same control.
inline std::string controlKey(std::string_view name) { return store::upperAscii(std::string(name)); }

}  // namespace canalix::ui
