#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace app {

// The window's form, the same for every front-end: its controls, where they
// stand at 96 dots per inch, how they dock and what they say.

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class ControlKind { kPanel, kListBox, kGroupBox, kLabel, kEdit, kButton };

// kTop ones in turn from the top, kRight ones in turn from the right edge,
// the kClient one in what is left; each keeps its size across its dock.
enum class Align { kNone, kTop, kRight, kClient };

struct Control {
    std::string_view name;
    ControlKind kind;
    std::string_view parent;  // empty: the window itself
    Rect rect;                // inside the parent
    Align align;
    std::u16string_view text;  // caption, or an edit's first text
    bool visible;
};

inline constexpr std::u16string_view kFormCaption = u"CFDI Velmor 2018";
// The window's top-left corner on the screen and its client size.
inline constexpr Rect kFormRect{204, 125, 683, 470};
inline constexpr int kListItemHeight = 13;

// Parents before their children, and in tab order inside each parent, so
// making them in this order gives the tab order.
inline constexpr Control kFormControls[] = {
    {"Panel1", ControlKind::kPanel, "", {0, 0, 683, 470}, Align::kClient, u"", true},
    {"lb1", ControlKind::kListBox, "Panel1", {1, 161, 681, 308}, Align::kClient, u"", true},
    {"Panel2", ControlKind::kPanel, "Panel1", {1, 1, 681, 160}, Align::kTop, u"", true},
    {"GroupBox1", ControlKind::kGroupBox, "Panel2", {1, 1, 679, 78}, Align::kTop, u"Correccion XML", true},
    {"Label1", ControlKind::kLabel, "GroupBox1", {0, 16, 129, 13}, Align::kNone, u"Directorio de Facturas XML",
     true},
    {"EdDir", ControlKind::kEdit, "GroupBox1", {18, 33, 441, 21}, Align::kNone, u"C:\\FacturasElectronicas\\201803",
     true},
    {"Button1", ControlKind::kButton, "GroupBox1", {507, 15, 170, 61}, Align::kRight, u"Aplicar correccion ", true},
    {"Button2", ControlKind::kButton, "GroupBox1", {482, 15, 25, 61}, Align::kRight, u"...", true},
    {"GroupBox2", ControlKind::kGroupBox, "Panel2", {1, 79, 679, 75}, Align::kTop,
     u"Organizacion de facturas en carpetas mensuales", false},
    {"Label2", ControlKind::kLabel, "GroupBox2", {18, 27, 128, 13}, Align::kNone, u"Directorio de Facturas PDF",
     true},
    {"EdDirpdf", ControlKind::kEdit, "GroupBox2", {18, 46, 441, 21}, Align::kNone, u"C:\\inetpub\\wwwroot\\fe-pdf",
     true},
    {"Button3", ControlKind::kButton, "GroupBox2", {507, 15, 170, 58}, Align::kRight, u"Mover archivos", true},
    {"Button4", ControlKind::kButton, "GroupBox2", {482, 15, 25, 58}, Align::kRight, u"...", true},
    {"Button5", ControlKind::kButton, "GroupBox2", {384, 11, 75, 25}, Align::kNone, u"prueba", false},
};

// The room a container keeps at its edges, whatever the toolkit's style would
// give, so docked controls stand where the form says on every style: a
// panel's bevel, a group box's frame and caption.
Margins DockMargins(ControlKind container);

// One child as the docking sees it.
struct DockItem {
    Align align;
    Rect rect;
    bool hidden;  // takes no room
};

// Where each of children stands inside a container of that size: docked ones
// moved and stretched, the others where they are.
std::vector<Rect> Dock(int width, int height, Margins margins, std::span<const DockItem> children);

}  // namespace app
