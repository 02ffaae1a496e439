// brimble-web: shows the pages of a skin's "Browser" node. The library starts it with one end
// of a socket as descriptor 3 and $DISPLAY set to its own display; the helper puts a web view
// into the window it is given and follows the library's commands until the socket closes.

#include "PageHelper.h"

#include "ui/browser/WebPipe.h"

#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kLinkFd = 3;

// Tells the library why there is no page, when the display cannot be used.
void ReportFailure(const char* reason) {
    const std::string frame = BrimbleUI::web::EncodeFrame({BrimbleUI::web::Kind::Failed, {reason}});
    (void)send(kLinkFd, frame.data(), frame.size(), MSG_NOSIGNAL);
}

} // namespace

int main(int argc, char** argv) {
    // The helper lives as long as the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1) {
        return 1;
    }
    if (fcntl(kLinkFd, F_GETFD) < 0) {
        std::fprintf(stderr, "brimble-web: started without the library's socket (fd %d)\n",
                     kLinkFd);
        return 2;
    }
    // The view goes into an X window of the library's.
    gdk_set_allowed_backends("x11");
    if (gtk_init_check(&argc, &argv) == FALSE) {
        ReportFailure("cannot open the display");
        return 1;
    }
    {
        BrimbleUI::web::PageHelper helper(kLinkFd);
        gtk_main();
    }
    return 0;
}
