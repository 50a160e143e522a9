#pragma once

#include <QLayout>
#include <QList>

namespace pellans {

// A vertical stack of widgets for the card's content: each child takes its height for the
// stack's width, the children are spaced evenly, and hidden children take no room. A child
// may stand in from both sides by its own inset, or reach out beyond the stack's margins by a
// negative one (rows whose highlight reaches past the text around them). Without an
// alignment a child takes the whole width; aligned left or centred it keeps its ideal width.
class StackLayout : public QLayout {
    Q_OBJECT

public:
    explicit StackLayout(QWidget* parent = nullptr);
    ~StackLayout() override;

    // Adds a child at the end.
    void addWidget(QWidget* widget, int inset = 0, Qt::Alignment alignment = {});
    // Adds a child at a position among the stack's children.
    void insertWidget(int index, QWidget* widget, int inset = 0, Qt::Alignment alignment = {});
    void setInset(QWidget* widget, int inset);

    void setStackSpacing(int spacing);
    int stackSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    int indexOf(const QWidget* widget) const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Entry {
        QLayoutItem* item = nullptr;
        int inset = 0;
        Qt::Alignment alignment;
    };

    // The width a child gets in a stack of this inner width.
    int childWidth(const Entry& entry, int inner) const;
    int childHeight(const Entry& entry, int width) const;
    // Stacks the children in `rect`; answers the total height. Places them when `apply`.
    int place(const QRect& rect, bool apply) const;

    QList<Entry> entries_;
    int spacing_ = 0;
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

} // namespace pellans
