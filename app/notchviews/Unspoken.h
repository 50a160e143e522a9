#pragma once

namespace pellans {

// Keeps every widget of a class (by its qualified class name, as moc spells it) out of what
// assistive technologies see: it stays in the widget tree and takes clicks, but reads as
// invisible. For decoration and for invisible layers that only catch clicks.
void hideFromAccessibility(const char* className);

} // namespace pellans
