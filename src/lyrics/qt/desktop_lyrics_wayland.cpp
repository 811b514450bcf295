/*
 * Draws the desktop lyrics into a surface of a Wayland compositor's overlay layer through a
 * Wayland connection of its own, beside the toolkit's. Open connects, binds the globals it needs
 * and fails unless the layer shell is there; Show creates or moves the surface, Draw paints the
 * latest picture into one of two shared memory buffers, and a socket notifier dispatches the
 * compositor's events on the Qt event loop. Pointer events on the surface are turned into desktop
 * coordinates and handed to the owner's onPointer callback. A draw asked for before the compositor
 * configures the surface, or while both buffers are busy, is done again later with the kept
 * painter. Built without VERSOLUNE_LAYER_SHELL, Open returns null and every call does nothing.
 */
#include "lyrics/qt/desktop_lyrics_wayland.h"

#include <cstdlib>

#ifdef VERSOLUNE_LAYER_SHELL
#include <QSocketNotifier>

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>

#include "relative-pointer-unstable-v1-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#endif

namespace vl {

#ifdef VERSOLUNE_LAYER_SHELL

namespace {

// The pointer's buttons as the kernel numbers them (linux/input-event-codes.h).
constexpr uint32_t kButtonLeft = 0x110, kButtonRight = 0x111, kButtonMiddle = 0x112;

// The objects bound from the registry; each is set from the first matching global, later ones of
// the same interface are ignored.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zwp_relative_pointer_manager_v1* relativePointers = nullptr;
};

// Binds at the lower of the advertised version and the highest this code handles, so a seat
// advertised at version 9 is bound at 5, and one at 3 stays at 3.
void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    auto bind = [&](const wl_interface& type, uint32_t highest) {
        return wl_registry_bind(registry, name, &type, std::min(version, highest));
    };
    // Version 3 of the compositor's surfaces has the buffer scale; the seat's pointer events
    // are those of version 5 at most, all of which are listened to.
    if (!g->compositor && std::strcmp(interface, wl_compositor_interface.name) == 0)
        g->compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    else if (!g->shm && std::strcmp(interface, wl_shm_interface.name) == 0)
        g->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    else if (!g->seat && std::strcmp(interface, wl_seat_interface.name) == 0)
        g->seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
    else if (!g->layerShell && std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        g->layerShell = static_cast<zwlr_layer_shell_v1*>(bind(zwlr_layer_shell_v1_interface, 1));
    else if (!g->relativePointers && std::strcmp(interface, zwp_relative_pointer_manager_v1_interface.name) == 0)
        g->relativePointers =
            static_cast<zwp_relative_pointer_manager_v1*>(bind(zwp_relative_pointer_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

// Resetting to an empty Globals lets the ends of both HasLayerShell and the connection's
// destructor call this on partly filled globals.
void DestroyGlobals(Globals& g) {
    if (g.relativePointers) zwp_relative_pointer_manager_v1_destroy(g.relativePointers);
    if (g.layerShell) zwlr_layer_shell_v1_destroy(g.layerShell);
    if (g.seat) wl_seat_destroy(g.seat);
    if (g.shm) wl_shm_destroy(g.shm);
    if (g.compositor) wl_compositor_destroy(g.compositor);
    g = Globals{};
}

// A picture in memory shared with the compositor, busy from its commit until the compositor
// releases it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    size_t bytes = 0;
    QSize size;
    // Set on commit and cleared by the compositor's release event or when the surface is
    // destroyed; a busy buffer is never written.
    bool busy = false;

    // Clearing the size makes the next FreeBuffer map this slot afresh.
    void Free() {
        if (buffer) wl_buffer_destroy(buffer);
        if (data) munmap(data, bytes);
        buffer = nullptr;
        data = nullptr;
        size = QSize();
        busy = false;
    }
};

}  // namespace

// Everything of one overlay connection, owned through OverlayLayer's c_; owner is set by the
// OverlayLayer constructor before any event is dispatched.
struct OverlayLayer::Connection {
    OverlayLayer* owner = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    wl_pointer* pointer = nullptr;
    zwp_relative_pointer_v1* relativePointer = nullptr;
    QPointF pointerAt;  // on the desktop
    // While a button is down compositors differ in what the pointer's surface coordinates are
    // relative to (sway: the surface where it was pressed, however it moved since), so a drag
    // follows the pointer's own motion from the press where the compositor reports it.
    Qt::MouseButtons buttons;
    // The pointer on the desktop at the first button press.
    QPointF pressedAt;
    // The sum of the relative motion since that press.
    QPointF movedSincePress;
    // The cursor: set on each entry (by its serial) and when the shape changes.
    uint32_t enterSerial = 0;
    // Cursors are set only while this is true, since wl_pointer_set_cursor needs the serial of the
    // current entry.
    bool pointerInside = false;
    Qt::CursorShape cursorShape = Qt::ArrowCursor;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool configured = false;
    // The rectangle last asked for in Show, in desktop coordinates.
    QRect place;
    // Where the compositor has the surface: the pointer's events come in its coordinates, and
    // a move reaches them only once the compositor has taken it, which a sync after the
    // commit tells. Until then the events are still of the place before.
    QPoint shownAt;
    // One pending sync per move, in the order sent, each with the top left corner it confirms.
    std::deque<std::pair<wl_callback*, QPoint>> moves;
    bool passThrough = false;
    Buffer buffers[2];
    // The last picture asked for, drawn again once the surface is configured or a buffer free.
    std::function<void(QImage&)> paint;
    // The device pixel ratio of the last Draw; Connection::Draw rounds it to a whole buffer scale.
    double scale = 1.0;
    // Set when a draw could not get a free buffer; Dispatch retries it after each batch of events.
    bool drawPending = false;
    std::unique_ptr<QSocketNotifier> notifier;

    // Children go before the globals, registry and display they were created from, and the display
    // is disconnected last.
    ~Connection() {
        for (auto& move : moves) wl_callback_destroy(move.first);
        DestroySurface();
        for (Buffer& b : buffers) b.Free();
        if (relativePointer) zwp_relative_pointer_v1_destroy(relativePointer);
        if (pointer) wl_pointer_destroy(pointer);
        if (cursorSurface) wl_surface_destroy(cursorSurface);
        if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
        DestroyGlobals(globals);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    // The layer surface goes before its wl_surface; clearing configured stops drawing until a new
    // surface is configured.
    void DestroySurface() {
        if (layer) zwlr_layer_surface_v1_destroy(layer);
        if (surface) wl_surface_destroy(surface);
        layer = nullptr;
        surface = nullptr;
        configured = false;
        // A destroyed surface's buffers are no longer read.
        for (Buffer& b : buffers) b.busy = false;
    }

    void Flush() {
        if (display) wl_display_flush(display);
    }

    // A null region makes the whole surface take the pointer, an empty one lets it pass to what
    // lies below; the region may be destroyed at once because the surface keeps its own copy, and
    // it takes effect on the caller's next commit.
    void ApplyInputRegion() {
        if (!passThrough) {
            wl_surface_set_input_region(surface, nullptr);  // the whole surface
            return;
        }
        wl_region* empty = wl_compositor_create_region(globals.compositor);
        wl_surface_set_input_region(surface, empty);
        wl_region_destroy(empty);
    }

    // Takes the first idle slot, reusing it as is when the size matches, else mapping new memory:
    // 400 by 60 at scale 2 is 800 by 120, a stride of 3200 and 384000 bytes. Returns null when
    // both are busy or a system call fails.
    Buffer* FreeBuffer(const QSize& size) {
        Buffer* b = std::find_if(std::begin(buffers), std::end(buffers), [](const Buffer& x) { return !x.busy; });
        if (b == std::end(buffers)) return nullptr;
        if (b->size == size) return b;
        b->Free();
        const int stride = size.width() * 4;
        const size_t bytes = static_cast<size_t>(stride) * size.height();
        const int fd = memfd_create("versolune-lyrics", MFD_CLOEXEC);
        if (fd < 0) return nullptr;
        if (ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
            close(fd);
            return nullptr;
        }
        void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        wl_shm_pool* pool = wl_shm_create_pool(globals.shm, fd, static_cast<int32_t>(bytes));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(), stride, WL_SHM_FORMAT_ARGB8888);
        // The pool and the descriptor can go now: the buffer and the mapping keep the memory.
        wl_shm_pool_destroy(pool);
        close(fd);
        b->data = data;
        b->bytes = bytes;
        b->size = size;
        // The compositor's release event clears busy on the slot given as listener data, which is
        // why a draw can then succeed.
        static const wl_buffer_listener kBufferListener{[](void* data, wl_buffer*) {
            static_cast<Buffer*>(data)->busy = false;
        }};
        wl_buffer_add_listener(b->buffer, &kBufferListener, b);
        return b;
    }

    // drawPending is cleared first so a failed buffer request below can set it again; without a
    // configured surface, a painter or a size it returns and the kept painter is used on the next
    // configure.
    void Draw() {
        drawPending = false;
        if (!surface || !configured || !paint || place.isEmpty()) return;
        // The buffer scale must be a whole number of at least 1: a scale of 1.5 gives 2 and 0.4
        // gives 1.
        const int s = std::max(1, static_cast<int>(std::lround(scale)));
        Buffer* b = FreeBuffer(place.size() * s);
        if (!b) {
            drawPending = true;  // both are on screen: draw when one comes back
            return;
        }
        // ARGB8888 is the premultiplied ARGB32 of a little-endian machine.
        QImage image(static_cast<uchar*>(b->data), b->size.width(), b->size.height(), b->size.width() * 4,
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(s);
        image.fill(Qt::transparent);
        paint(image);
        wl_surface_set_buffer_scale(surface, s);
        wl_surface_attach(surface, b->buffer, 0, 0);
        // Damage beyond the surface is clipped by the compositor, so this marks all of it whatever
        // its size.
        wl_surface_damage(surface, 0, 0, INT32_MAX, INT32_MAX);
        b->busy = true;
        wl_surface_commit(surface);
        Flush();
    }

    // Only while the pointer is on the surface. The theme is loaded once, at XCURSOR_SIZE when it
    // is a positive number, else 24 pixels; Qt shapes without an entry here show the ordinary
    // arrow, and only the first image of a cursor is shown.
    void ShowCursor() {
        if (!pointer || !pointerInside) return;
        if (!cursorTheme) {
            const char* size = std::getenv("XCURSOR_SIZE");
            const int pixels = size && std::atoi(size) > 0 ? std::atoi(size) : 24;
            cursorTheme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels, globals.shm);
            if (!cursorTheme) return;
            cursorSurface = wl_compositor_create_surface(globals.compositor);
        }
        const char* name = "left_ptr";
        switch (cursorShape) {
            case Qt::SizeAllCursor: name = "fleur"; break;
            case Qt::SizeHorCursor: name = "sb_h_double_arrow"; break;
            case Qt::SizeVerCursor: name = "sb_v_double_arrow"; break;
            case Qt::SizeFDiagCursor: name = "size_fdiag"; break;
            case Qt::SizeBDiagCursor: name = "size_bdiag"; break;
            default: break;
        }
        wl_cursor* cursor = wl_cursor_theme_get_cursor(cursorTheme, name);
        // Themes may lack a name, so the plain arrow stands in.
        if (!cursor) cursor = wl_cursor_theme_get_cursor(cursorTheme, "left_ptr");
        if (!cursor || cursor->image_count == 0) return;
        wl_cursor_image* image = cursor->images[0];
        wl_pointer_set_cursor(pointer, enterSerial, cursorSurface, static_cast<int32_t>(image->hotspot_x),
                              static_cast<int32_t>(image->hotspot_y));
        wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(cursorSurface, 0, 0, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
        wl_surface_commit(cursorSurface);
        Flush();
    }

    // Called when the display's descriptor is readable; reads and runs every event that arrived.
    void Dispatch() {
        if (wl_display_dispatch(display) < 0) {
            // The compositor is gone: nothing more comes from it.
            notifier->setEnabled(false);
            return;
        }
        // A buffer release in this batch may have freed a buffer for a draw that had to wait.
        if (drawPending) Draw();
    }
};

namespace {

using Connection = OverlayLayer::Connection;

// The size is the one Show set, so only the serial is used; acknowledging it lets the commit in
// Draw show the first or resized picture.
void OnConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
    auto* c = static_cast<Connection*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    c->configured = true;
    c->Draw();
}

// The compositor took the surface away; it is destroyed here, so Shown becomes false, and the
// owner is told.
void OnClosed(void* data, zwlr_layer_surface_v1*) {
    auto* c = static_cast<Connection*>(data);
    c->DestroySurface();
    c->Flush();
    if (c->owner->onClosed) c->owner->onClosed();
}

const zwlr_layer_surface_v1_listener kLayerListener{OnConfigure, OnClosed};

void Tell(Connection* c, QEvent::Type type, Qt::MouseButton button = Qt::NoButton) {
    if (c->owner->onPointer) c->owner->onPointer(type, c->pointerAt, button);
}

// Surface coordinates plus where the compositor has the surface: shown at (100,900), a point at
// (12.5,3) on the surface is (112.5,903) on the desktop.
QPointF OnDesktop(const Connection* c, wl_fixed_t x, wl_fixed_t y) {
    return QPointF(c->shownAt) + QPointF(wl_fixed_to_double(x), wl_fixed_to_double(y));
}

// A finished sync means the compositor has handled the commit that moved the surface, so later
// pointer events use the new corner; callbacks finish in the order sent, so the front of the queue
// is the one matched.
const wl_callback_listener kMoveTaken{[](void* data, wl_callback* callback, uint32_t) {
    auto* c = static_cast<Connection*>(data);
    if (c->moves.empty() || c->moves.front().first != callback) return;
    c->shownAt = c->moves.front().second;
    c->moves.pop_front();
    wl_callback_destroy(callback);
}};

// Entries into other surfaces, such as the cursor's own, are ignored.
const wl_pointer_listener kPointerListener{
    .enter = [](void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<Connection*>(data);
        if (surface != c->surface) return;
        c->enterSerial = serial;
        c->pointerInside = true;
        c->pointerAt = OnDesktop(c, x, y);
        c->ShowCursor();
        Tell(c, QEvent::Enter);
    },
    .leave = [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        auto* c = static_cast<Connection*>(data);
        c->pointerInside = false;
        Tell(c, QEvent::Leave);
    },
    .motion = [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* c = static_cast<Connection*>(data);
        if (c->buttons && c->relativePointer) return;  // its relative motion says it
        c->pointerAt = OnDesktop(c, x, y);
        Tell(c, QEvent::MouseMove);
    },
    .button = [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
        auto* c = static_cast<Connection*>(data);
        const Qt::MouseButton b = button == kButtonLeft    ? Qt::LeftButton
                                  : button == kButtonRight  ? Qt::RightButton
                                  : button == kButtonMiddle ? Qt::MiddleButton
                                                            : Qt::NoButton;
        if (b == Qt::NoButton) return;
        const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
        if (pressed && !c->buttons) {
            c->pressedAt = c->pointerAt;
            c->movedSincePress = QPointF();
        }
        if (pressed) c->buttons |= b;
        else c->buttons &= ~Qt::MouseButtons(b);
        Tell(c, pressed ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, b);
    },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = nullptr,  // an event of version 8: never sent to the version bound
};

// Only counts while a button is down; otherwise the absolute motion events place the pointer.
const zwp_relative_pointer_v1_listener kRelativeListener{
    [](void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
        auto* c = static_cast<Connection*>(data);
        if (!c->buttons) return;
        c->movedSincePress += QPointF(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
        c->pointerAt = c->pressedAt + c->movedSincePress;
        Tell(c, QEvent::MouseMove);
    }};

// A pointer gained makes a wl_pointer, and a relative pointer when the manager was bound; a
// pointer lost drops both and clears the buttons so no drag goes on.
const wl_seat_listener kSeatListener{
    .capabilities = [](void* data, wl_seat* seat, uint32_t caps) {
        auto* c = static_cast<Connection*>(data);
        const bool hasPointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
        if (hasPointer && !c->pointer) {
            c->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(c->pointer, &kPointerListener, c);
            if (c->globals.relativePointers) {
                c->relativePointer =
                    zwp_relative_pointer_manager_v1_get_relative_pointer(c->globals.relativePointers, c->pointer);
                zwp_relative_pointer_v1_add_listener(c->relativePointer, &kRelativeListener, c);
            }
        } else if (!hasPointer && c->pointer) {
            if (c->relativePointer) zwp_relative_pointer_v1_destroy(c->relativePointer);
            c->relativePointer = nullptr;
            wl_pointer_destroy(c->pointer);
            c->pointer = nullptr;
            c->buttons = {};
            c->pointerInside = false;
        }
    },
    .name = [](void*, wl_seat*, const char*) {},
};

// Whether the compositor of WAYLAND_DISPLAY has the layer shell; false when none answers.
bool HasLayerShell() {
    // A short connection of its own: one roundtrip receives every advertised global, and
    // everything is released before returning.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    Globals g;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &g);
    const bool answered = wl_display_roundtrip(display) >= 0;
    const bool has = answered && g.layerShell;
    DestroyGlobals(g);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return has;
}

}  // namespace

// True only when QT_QPA_PLATFORM is unset or empty, both WAYLAND_DISPLAY and DISPLAY are set, and
// the compositor has no layer shell or does not answer.
bool DesktopLyricsNeedXWayland() {
    // A platform the user chose wins.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) return false;
    if (!std::getenv("WAYLAND_DISPLAY") || !std::getenv("DISPLAY")) return false;
    return !HasLayerShell();
}

// Null without WAYLAND_DISPLAY, a connection, an answer, or any of the compositor, shared memory
// and layer shell; the seat and relative pointers are optional. On each early return the
// connection's destructor releases what was made.
std::unique_ptr<OverlayLayer> OverlayLayer::Open() {
    if (!std::getenv("WAYLAND_DISPLAY")) return nullptr;
    auto c = std::make_unique<Connection>();
    c->display = wl_display_connect(nullptr);
    if (!c->display) return nullptr;
    c->registry = wl_display_get_registry(c->display);
    wl_registry_add_listener(c->registry, &kRegistryListener, &c->globals);
    if (wl_display_roundtrip(c->display) < 0) return nullptr;
    const Globals& g = c->globals;
    if (!g.compositor || !g.shm || !g.layerShell) return nullptr;
    if (g.seat) {
        wl_seat_add_listener(g.seat, &kSeatListener, c.get());
        wl_display_roundtrip(c->display);  // the seat's capabilities, and so the pointer
    }
    return std::unique_ptr<OverlayLayer>(new OverlayLayer(std::move(c)));
}

// Reading happens only when the display's descriptor is readable, on the thread of this object's
// event loop.
OverlayLayer::OverlayLayer(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {
    c_->owner = this;
    c_->notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(c_->display), QSocketNotifier::Read);
    connect(c_->notifier.get(), &QSocketNotifier::activated, this, [this] { c_->Dispatch(); });
}

OverlayLayer::~OverlayLayer() = default;

// An empty place is ignored. The first Show creates the surface on the overlay layer of an output
// the compositor chooses, and starts shownAt at the place since nothing is on screen yet. Size and
// margins are sent every time; a move of a surface already shown queues a sync, so with the
// surface at (100,900) moved to (100,800), pointer events keep using (100,900) until the sync
// returns.
void OverlayLayer::Show(const QRect& place) {
    Connection& c = *c_;
    if (place.isEmpty()) return;
    const bool moved = c.surface && place.topLeft() != c.place.topLeft();
    c.place = place;
    if (!c.surface) {
        for (auto& move : c.moves) wl_callback_destroy(move.first);
        c.moves.clear();
        c.shownAt = place.topLeft();
        c.surface = wl_compositor_create_surface(c.globals.compositor);
        c.layer = zwlr_layer_shell_v1_get_layer_surface(c.globals.layerShell, c.surface, nullptr,
                                                        ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kOverlayNamespace);
        zwlr_layer_surface_v1_add_listener(c.layer, &kLayerListener, &c);
        // Placed by margins from the output's top left corner, never pushed aside by panels.
        zwlr_layer_surface_v1_set_anchor(c.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        // An exclusive zone of -1 keeps the surface where its margins put it, whatever other
        // surfaces reserve.
        zwlr_layer_surface_v1_set_exclusive_zone(c.layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(c.layer, 0);
        c.ApplyInputRegion();
    }
    zwlr_layer_surface_v1_set_size(c.layer, static_cast<uint32_t>(place.width()), static_cast<uint32_t>(place.height()));
    zwlr_layer_surface_v1_set_margin(c.layer, place.top(), 0, 0, place.left());
    // The picture on screen stays until the next; a new size is drawn when the compositor has
    // configured it.
    wl_surface_commit(c.surface);
    if (moved) {
        wl_callback* taken = wl_display_sync(c.display);
        wl_callback_add_listener(taken, &kMoveTaken, &c);
        c.moves.emplace_back(taken, place.topLeft());
    }
    c.Flush();
}

// The buffers and the painter are kept, so a later Show redraws the last picture once it is
// configured.
void OverlayLayer::Hide() {
    c_->DestroySurface();
    c_->Flush();
}

bool OverlayLayer::Shown() const { return c_->surface != nullptr; }

// Stored so that a surface created by a later Show gets the same region; a surface already shown
// gets it at once.
void OverlayLayer::PassInputThrough(bool pass) {
    Connection& c = *c_;
    c.passThrough = pass;
    if (!c.surface) return;
    c.ApplyInputRegion();
    wl_surface_commit(c.surface);
    c.Flush();
}

// The painter is kept and run again on each configure and after a buffer comes back.
void OverlayLayer::Draw(const std::function<void(QImage&)>& paint, double scale) {
    c_->paint = paint;
    c_->scale = scale;
    c_->Draw();
}

// An unchanged shape does nothing; a new one is shown now if the pointer is inside, else at its
// next entry.
void OverlayLayer::SetCursor(Qt::CursorShape shape) {
    if (shape == c_->cursorShape) return;
    c_->cursorShape = shape;
    c_->ShowCursor();
}

#else

// Without the layer shell build the connection holds nothing, and Open returns null.
struct OverlayLayer::Connection {};

bool DesktopLyricsNeedXWayland() { return false; }

std::unique_ptr<OverlayLayer> OverlayLayer::Open() { return nullptr; }
OverlayLayer::OverlayLayer(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}
OverlayLayer::~OverlayLayer() = default;
void OverlayLayer::Show(const QRect&) {}
void OverlayLayer::Hide() {}
bool OverlayLayer::Shown() const { return false; }
void OverlayLayer::PassInputThrough(bool) {}
void OverlayLayer::Draw(const std::function<void(QImage&)>&, double) {}
void OverlayLayer::SetCursor(Qt::CursorShape) {}

#endif

}  // namespace vl
