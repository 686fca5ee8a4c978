// xdnd-drop WINDOW FILE: drops a file on an X window the way a file manager
// does (the XDND protocol, version 5: enter, position, drop, the selection
// handed over as text/uri-list, finished). The window test uses it to drop a
// picture on the viewer's picker. Exits 0 once the window has finished the
// drop, 1 when it refused it or did not answer within five seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Atom numbers are handed out by the X server, so main looks them up once per connection and the
// event loop then compares plain integers.
struct Atoms {
  Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList;
};

// An empty event mask makes XSendEvent deliver to the client that created the target window,
// whatever events that client selected. Format 32 data is passed as longs, even where a long has
// 64 bits.
void SendClientMessage(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = display;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

std::string FileUri(const char* path) {
  char resolved[4096];
  if (realpath(path, resolved) == nullptr) return "";
  std::string uri = "file://";
  for (const char* p = resolved; *p != '\0'; ++p) {
    // Without the unsigned type, bytes above 127 could be negative, which isalnum does not allow
    // and %02X would print with too many digits.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xdnd-drop WINDOW FILE\n");
    return 2;
  }
  // Base 0 accepts the window id in decimal or as 0x hex.
  const Window target = std::strtoul(argv[1], nullptr, 0);
  const std::string uris = FileUri(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || uris.empty()) {
    std::fprintf(stderr, "xdnd-drop: no display, or no such file\n");
    return 1;
  }
  Atoms a{};
  a.aware = XInternAtom(display, "XdndAware", False);
  a.enter = XInternAtom(display, "XdndEnter", False);
  a.position = XInternAtom(display, "XdndPosition", False);
  a.status = XInternAtom(display, "XdndStatus", False);
  a.drop = XInternAtom(display, "XdndDrop", False);
  a.finished = XInternAtom(display, "XdndFinished", False);
  a.selection = XInternAtom(display, "XdndSelection", False);
  a.actionCopy = XInternAtom(display, "XdndActionCopy", False);
  a.uriList = XInternAtom(display, "text/uri-list", False);

  // Never mapped: it exists to own the selection and to be the address the target answers to.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  // Ownership comes before the first message, as the target may ask for the data as soon as it
  // hears of the drag.
  XSetSelectionOwner(display, a.selection, source, CurrentTime);

  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int rootX = 0, rootY = 0;
  Window child = 0;
  // The position message needs root coordinates. For an 800x600 window at (100, 50), the middle
  // (400, 300) becomes (500, 350).
  XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                        &rootX, &rootY, &child);

  // The top byte holds the protocol version; the low bit stays clear because the type list fits in
  // the message itself.
  SendClientMessage(display, target, a.enter, static_cast<long>(source), 5L << 24, static_cast<long>(a.uriList), 0, 0);
  // x goes in the high 16 bits and y in the low: (500, 350) packs to 0x01F4015E.
  SendClientMessage(display, target, a.position, static_cast<long>(source), 0, (rootX << 16) | rootY, CurrentTime,
                    static_cast<long>(a.actionCopy));

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool dropped = false;
  while (std::chrono::steady_clock::now() < deadline) {
    // XNextEvent would block past the deadline, so it is called only when an event is waiting.
    if (XPending(display) == 0) {
      struct timespec pause {0, 10'000'000};
      nanosleep(&pause, nullptr);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // A target may send several statuses; the flag keeps the drop from being sent twice.
    if (event.type == ClientMessage && event.xclient.message_type == a.status && !dropped) {
      if ((event.xclient.data.l[1] & 1) == 0) {
        std::fprintf(stderr, "xdnd-drop: the window does not take the drop\n");
        return 1;
      }
      SendClientMessage(display, target, a.drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
      dropped = true;
    } else if (event.type == SelectionRequest) {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.display = display;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor the conversion was refused; it stays for any type but the URI
      // list.
      reply.xselection.property = None;
      if (request.target == a.uriList) {
        // The data must be in place before the notify goes out, since that is the requestor's cue
        // to read it.
        XChangeProperty(display, request.requestor, request.property, a.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uris.data()), static_cast<int>(uris.size()));
        reply.xselection.property = request.property;
      }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == a.finished) {
      XCloseDisplay(display);
      return 0;
    }
  }
  // The five seconds cover the whole exchange, so this is also reached when the drop was accepted
  // but never finished.
  std::fprintf(stderr, "xdnd-drop: no answer from the window\n");
  return 1;
}
