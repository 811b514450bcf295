/*
 * Talks to the X server over the toolkit's own xcb connection. AskOverlayStates either writes the
 * EWMH state and desktop properties on an unmapped window or sends them as client messages for a
 * mapped one. PassInputThrough empties or restores the input shape of the overlay and of each
 * ancestor up to the root. FrameWatch watches native events for the overlay being reparented, so
 * the caller can shape the new frame again. Without both xcb headers, all three compile to stubs
 * that do nothing.
 */
#include "lyrics/qt/desktop_lyrics_x11.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#if __has_include(<xcb/xcb.h>) && __has_include(<xcb/shape.h>)
#include <xcb/shape.h>
#include <xcb/xcb.h>
// Defined only when both the core and shape headers exist; it chooses between the real code and
// the empty stubs in the #else branch.
#define VL_HAVE_XCB 1
#endif

namespace vl {

#ifdef VL_HAVE_XCB
namespace {

xcb_connection_t* Connection() {
    // nativeInterface gives null off X11 (Wayland, offscreen), so every function below returns
    // early there and sends nothing.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

xcb_window_t Root(xcb_connection_t* c) {
    // The first screen's root, taken from the connection setup. It is the destination of manager
    // requests and the stop point of the frame walk.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
}

bool Mapped(xcb_connection_t* c, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // Viewable and unviewable both count as mapped. A failed reply counts as unmapped, which sends
    // AskOverlayStates down the property path.
    const bool mapped = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return mapped;
}

// The atoms of a property of type ATOM.
std::vector<xcb_atom_t> AtomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
    std::vector<xcb_atom_t> atoms;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 64), nullptr);
    // A missing property or one of another type gives format 0 and an empty list. The value length
    // is in bytes, so 3 atoms give 12 bytes and then 3 entries.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return atoms;
}

// A request about a mapped window, sent to the root window as the manager expects it.
void AskManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, std::initializer_list<uint32_t> data) {
    // Zeroed first, so the data32 slots a short list leaves unset go out as 0.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // propagate is 0 and the mask is substructure redirect and notify, which is how a window
    // manager that redirects the root receives the request.
    xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

}  // namespace

void AskOverlayStates(QWidget& overlay) {
    xcb_connection_t* c = Connection();
    if (!c) return;
    const auto window = static_cast<xcb_window_t>(overlay.winId());
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), desktop = Atom(c, "_NET_WM_DESKTOP");
    const xcb_atom_t wanted[] = {Atom(c, "_NET_WM_STATE_ABOVE"), Atom(c, "_NET_WM_STATE_STICKY"),
                                 Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    const uint32_t allDesktops = 0xFFFFFFFFu;
    // The property path must run before mapping, because a manager reads these properties when it
    // maps and ignores later property changes.
    if (!Mapped(c, window)) {
        // The manager reads the properties when it maps the window; Qt adds its own to these.
        std::vector<xcb_atom_t> states = AtomList(c, window, state);
        // Qt's states already on the window are kept; each wanted atom not yet there is appended
        // once, and the merged list replaces the property.
        for (xcb_atom_t a : wanted)
            if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(states.size()), states.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    } else {
        // Each _NET_WM_STATE message carries action, two states and the source, so the four states
        // need two messages.
        constexpr uint32_t kAdd = 1, kFromApplication = 1;
        AskManager(c, window, state, {kAdd, wanted[0], wanted[1], kFromApplication});
        AskManager(c, window, state, {kAdd, wanted[2], wanted[3], kFromApplication});
        AskManager(c, window, desktop, {allDesktops, kFromApplication});
    }
    xcb_flush(c);
}

// Nothing happens before the widget has a native window or when the server lacks the shape
// extension.
void PassInputThrough(QWidget& overlay, bool pass) {
    xcb_connection_t* c = Connection();
    if (!c || !overlay.internalWinId()) return;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present) return;
    const xcb_window_t root = Root(c);
    auto window = static_cast<xcb_window_t>(overlay.internalWinId());
    // The window, then each frame around it up to the root: a click the window lets through
    // would otherwise land on the frame, which lies under it just as large.
    while (window != XCB_WINDOW_NONE && window != root) {
        // Zero rectangles make the input region empty. Setting a mask of none drops the input
        // shape, so the whole window takes input again.
        if (pass)
            xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                                 nullptr);
        else
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, window, 0, 0, XCB_PIXMAP_NONE);
        // One round trip per level. A failed reply ends the walk, and the root itself is never
        // shaped.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        window = tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
        free(tree);
    }
    xcb_flush(c);
}

FrameWatch::FrameWatch(QWidget& overlay, std::function<void()> reframed)
    : overlay_(overlay), reframed_(std::move(reframed)) {
    // The filter stays registered until destruction; overlay_ is a reference, so the widget must
    // outlive this object.
    if (QCoreApplication::instance()) QCoreApplication::instance()->installNativeEventFilter(this);
}

FrameWatch::~FrameWatch() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool FrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask clears the sent-event bit, so a synthetic ReparentNotify is caught too.
    if ((event->response_type & 0x7F) != XCB_REPARENT_NOTIFY) return false;
    const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
    // The filter runs only while the overlay has a native window, and it always returns false so
    // Qt still handles the event.
    if (overlay_.internalWinId() && reparent->window == static_cast<xcb_window_t>(overlay_.internalWinId()))
        reframed_();
    return false;
}

#else

// Stubs for builds without xcb; FrameWatch keeps its members but never calls back.
void AskOverlayStates(QWidget&) {}
void PassInputThrough(QWidget&, bool) {}
FrameWatch::FrameWatch(QWidget& overlay, std::function<void()> reframed)
    : overlay_(overlay), reframed_(std::move(reframed)) {}
FrameWatch::~FrameWatch() = default;
bool FrameWatch::nativeEventFilter(const QByteArray&, void*, qintptr*) { return false; }

#endif

}  // namespace vl
