/*
 * Stacks child items vertically, top to bottom, with fixed spacing between them. Each item has its
 * own inset from both sides and optionally an alignment, which sizes it to its hint and puts it
 * left, centred or right. Heights come from each item's heightForWidth when it has one, so
 * wrapping children get the room they need. One pass in place() both measures and applies, so the
 * reported height matches the geometry given. The height for the last width asked is cached, and
 * every change clears it through invalidate. Empty items are skipped and get no spacing.
 */
#include "app/notchviews/ContentStack.h"

#include <QWidget>

#include <algorithm>

namespace pellans {

StackLayout::StackLayout(QWidget* parent)
    : QLayout(parent) {
    // Margins default to zero, so the stack fills its widget unless a caller sets margins.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them; the widgets themselves belong to the parent widget.
StackLayout::~StackLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void StackLayout::addWidget(QWidget* widget, int inset, Qt::Alignment alignment) {
    insertWidget(int(entries_.size()), widget, inset, alignment);
}

// addChildWidget makes the widget a child of the layout's widget. An out-of-range index is clamped
// to either end, so -3 inserts first.
void StackLayout::insertWidget(int index, QWidget* widget, int inset, Qt::Alignment alignment) {
    addChildWidget(widget);
    index = std::clamp(index, 0, int(entries_.size()));
    entries_.insert(index, Entry{new QWidgetItem(widget), inset, alignment});
    invalidate();
}

// A widget not in the stack, or an unchanged inset, leaves the layout untouched.
void StackLayout::setInset(QWidget* widget, int inset) {
    const int index = indexOf(widget);
    if (index < 0 || entries_[index].inset == inset)
        return;
    entries_[index].inset = inset;
    invalidate();
}

void StackLayout::setStackSpacing(int spacing) {
    if (spacing == spacing_)
        return;
    spacing_ = spacing;
    invalidate();
}

// Items added through the generic QLayout path get no inset and no alignment, so they fill the
// full width.
void StackLayout::addItem(QLayoutItem* item) {
    entries_.append(Entry{item, 0, {}});
    invalidate();
}

QLayoutItem* StackLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

// Ownership of the taken item passes to the caller.
QLayoutItem* StackLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size())
        return nullptr;
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

int StackLayout::count() const {
    return int(entries_.size());
}

int StackLayout::indexOf(const QWidget* widget) const {
    for (int i = 0; i < entries_.size(); ++i) {
        if (entries_[i].item->widget() == widget)
            return i;
    }
    return -1;
}

// Without a horizontal alignment an item fills the width left after its insets; with one it gets
// its hint width, capped at that room. For example, an inner width of 300 with an inset of 10
// leaves 280, and an aligned item with a 120-wide hint gets 120.
int StackLayout::childWidth(const Entry& entry, int inner) const {
    const int room = std::max(inner - 2 * entry.inset, 0);
    if (!(entry.alignment & Qt::AlignHorizontal_Mask))
        return room;
    return std::min(entry.item->sizeHint().width(), room);
}

// Negative answers are clamped to 0, so an item reporting no height takes none.
int StackLayout::childHeight(const Entry& entry, int width) const {
    if (entry.item->hasHeightForWidth())
        return std::max(entry.item->heightForWidth(width), 0);
    return std::max(entry.item->sizeHint().height(), 0);
}

// Returns the total height including the top and bottom margins; with `apply` false it only
// measures. A centred item ignores its inset. A right-aligned item ends at the inset from the
// right edge, with +1 because a QRect's right is left + width - 1.
int StackLayout::place(const QRect& rect, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    int y = inner.top();
    bool first = true;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty())
            continue;
        if (!first)
            y += spacing_;
        first = false;
        const int width = childWidth(entry, inner.width());
        const int height = childHeight(entry, width);
        if (apply) {
            int x = inner.left() + entry.inset;
            if (entry.alignment & Qt::AlignHCenter)
                x = inner.left() + (inner.width() - width) / 2;
            else if (entry.alignment & Qt::AlignRight)
                x = inner.right() + 1 - entry.inset - width;
            entry.item->setGeometry(QRect(x, y, width, height));
        }
        y += height;
    }
    return y - inner.top() + margins.top() + margins.bottom();
}

// Only one width is remembered, so alternating widths recompute each time.
int StackLayout::heightForWidth(int width) const {
    if (width != cachedWidth_) {
        cachedHeight_ = place(QRect(0, 0, width, 0), false);
        cachedWidth_ = width;
    }
    return cachedHeight_;
}

// The width is the widest visible item plus its insets, plus the margins; the height is measured
// at that width.
QSize StackLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    for (const Entry& entry : entries_) {
        if (!entry.item->isEmpty())
            width = std::max(width, entry.item->sizeHint().width() + 2 * entry.inset);
    }
    width += margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

QSize StackLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), 0};
}

// Takes spare width but not spare height.
Qt::Orientations StackLayout::expandingDirections() const {
    return Qt::Horizontal;
}

void StackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place(rect, true);
}

// The cache is cleared before the base class invalidates, so the next query measures again.
void StackLayout::invalidate() {
    cachedWidth_ = -1;
    QLayout::invalidate();
}

} // namespace pellans
