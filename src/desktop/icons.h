#ifndef QUENZIL_DESKTOP_ICONS_H_
#define QUENZIL_DESKTOP_ICONS_H_

#include <QIcon>
#include <cstdint>

namespace qz::desktop {

// The icon of a command bar button's FaceId: the desktop theme's icon for
// the same meaning when the theme has one, else one drawn here, so a button
// never goes without. FaceIds this program knows: 721 clean a folder
// (filter), 323 ban (no entry), 322 allow (tick), 548 settings (gear).
// Unknown FaceIds give a null icon.
QIcon FaceIdIcon(int32_t face_id);

// The same, always the drawn one (what a desktop without a theme shows).
QIcon BundledFaceIdIcon(int32_t face_id);

// The program's own icon: an envelope with a filter funnel.
QIcon AppIcon();

}  // namespace qz::desktop

#endif  // QUENZIL_DESKTOP_ICONS_H_
