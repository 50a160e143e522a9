#pragma once

#include "app/notchgeometry/TextSize.h"
#include "core/model/Accounts.h"
#include "core/model/Pellan.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pellans {

class AvatarCache;
class SettingsEnvironment;

// An account's round picture with its source's badge: the downloaded image, the initials
// while there is none, or the source's mark. Painted; hidden from assistive technology (the
// header beside it reads the account out).
//
// The picture comes from the shared avatar loader each time the view comes on screen or its
// address changes: a kept picture shows at once, anything else after its download. A
// download that ends after the view moved on to another address is dropped, so a late
// answer never replaces the face shown now.
class AccountAvatarView : public QWidget {
    Q_OBJECT

public:
    // What the face shows.
    enum class Face {
        // No account: the mark on a faint ring.
        noAccount,
        image,
        initials,
        // An account with neither a picture nor initials.
        mark,
    };

    // `avatars` may be null: no pictures are loaded.
    AccountAvatarView(SettingsEnvironment* environment, AvatarCache* avatars,
                      QWidget* parent = nullptr);

    SourceName source() const { return source_; }
    const std::optional<AccountAvatar>& avatar() const { return avatar_; }
    // Absent `avatar`: the source has no account.
    void setAvatar(SourceName source, std::optional<AccountAvatar> avatar);

    const std::optional<QImage>& image() const { return image_; }
    Face face() const;
    bool showsBadge() const { return avatar_.has_value(); }

    // The face's diameter: 34 at 100 %, grown with the text size.
    static int diameter(TextSize size);
    // The badge's diameter: 15 at 100 %.
    static int badgeDiameter(TextSize size);
    // How far the badge stands out past the face's bottom-right corner, both ways.
    static constexpr int badgeOffset = 3;

    int diameter() const;
    int badgeDiameter() const;
    QRectF faceRect() const;
    QRectF badgeRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<Url> key() const;
    // `keepPicture`: the picture shown stays until one of the new size arrives.
    void load(bool keepPicture = false);
    static QCoro::Task<void> deliver(QPointer<AccountAvatarView> view,
                                     QCoro::Task<std::optional<QImage>> download, Url url);
    void restyle();

    QPointer<SettingsEnvironment> environment_;
    QPointer<AvatarCache> avatars_;
    SourceName source_ = SourceName::github;
    std::optional<AccountAvatar> avatar_;
    std::optional<QImage> image_;
};

} // namespace pellans
