/*
 * Reads the text size from the settings once at construction; afterwards setSize keeps the stored
 * text and the in-memory value in step.
 */
#include "app/platform/TextSizeSettings.h"

#include "app/platform/StoredValues.h"

namespace pellans {

TextSizeSettings::TextSizeSettings(QSettings* defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults) {
    const std::optional<QString> text = storedText(*defaults_, QString::fromLatin1(key));
    size_ = text ? textSizeFromRawValue(*text).value_or(TextSize::standard) : TextSize::standard;
}

void TextSizeSettings::setSize(TextSize size) {
    // The write comes before the equality test. For example, an unrecognised stored text loads as
    // standard, and setSize(standard) still replaces it without emitting.
    defaults_->setValue(QString::fromLatin1(key), rawValue(size));
    if (size == size_)
        return;
    size_ = size;
    Q_EMIT sizeChanged();
}

} // namespace pellans
