#pragma once

class QWidget;

namespace pellans {

// Tells assistive technology that `widget` is a heading, read as one element with the
// accessible name given to it (or its text) in place of its children.
void markAsHeading(QWidget* widget);

// Installs, once, the accessible interfaces of the Settings window's own widgets: headings,
// and sidebar rows that say whether they are the page shown and read out a value.
void installSettingsAccessibility();

} // namespace pellans
