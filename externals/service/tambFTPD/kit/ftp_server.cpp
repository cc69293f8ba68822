#include "externals/service/tambFTPD/kit/ftp_server.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "externals/sdk/platform/files.h"

namespace {

constexpr size_t kChunk = 256 * 1024;
// How long a passive data connection is waited for.
constexpr int32_t kDataWaitMs = 10000;
// How often a waiting accept looks whether the server stops.
constexpr int32_t kSliceMs = 200;

std::string Line(int32_t code, const std::string& text) {
    std::string line = std::to_string(code) + " ";
    for (char c : text)
        if (c != '\r' && c != '\n') line.push_back(c);
    return line + "\r\n";
}

// "drwxr-xr-x    2 ftp ftp        4096 Dec 29 18:14 name"
std::string ListLine(const ZPFileInfo& info) {
    std::string mode(1, info.link ? 'l' : info.folder ? 'd' : '-');
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        mode.push_back(info.permissions & (0400u >> bit) ? letters[bit] : '-');
    using namespace std::chrono;
    sys_seconds when{seconds{info.modified}};
    year_month_day day{floor<days>(when)};
    hh_mm_ss clock{when - floor<days>(when)};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[96];
    std::snprintf(text, sizeof text, "%s %4u ftp ftp %12llu %s %2u %02d:%02d ", mode.c_str(),
                  info.links, static_cast<unsigned long long>(info.size),
                  kMonths[unsigned(day.month()) - 1], unsigned(day.day()),
                  int(clock.hours().count()), int(clock.minutes().count()));
    return text + info.name;
}

}  // namespace

ZFServerOptions ZFParseArguments(int argc, const char* const* argv) {
    ZFServerOptions options;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        std::string argument = argv[i];
        if (argument == "--noanonymous" || argument == "-E") options.session.no_anonymous = true;
        if (argument == "--allowdotfiles" || argument == "-z") options.dot_files = true;
        // --dontresolve: the kit never looks names up anyway.
    }
    return options;
}

bool ZFParseBind(const std::string& text, ZFServerOptions& r_options) {
    size_t comma = text.rfind(',');
    if (comma == std::string::npos || comma + 1 == text.size()) return false;
    uint32_t port = 0;
    for (size_t i = comma + 1; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        port = port * 10 + uint32_t(text[i] - '0');
        if (port > 65535) return false;
    }
    if (port == 0) return false;
    r_options.address = text.substr(0, comma);
    r_options.port = uint16_t(port);
    return true;
}

struct ZFServer::Client {
    std::unique_ptr<ZPSocket> control;
    std::thread thread;
    std::atomic<bool> done{false};
    // The passive listener and the open data connection, shut down by a stopping server.
    std::mutex mutex;
    std::unique_ptr<ZPSocket> passive;
    ZPSocket* data = nullptr;
};

ZFServer::ZFServer(ZFServerHost& host, std::string root, ZFServerOptions options)
    : host_(host), root_(std::move(root)), options_(std::move(options)) {}

ZFServer::~ZFServer() {
    Shutdown();
    for (auto& client : clients_)
        if (client->thread.joinable()) client->thread.join();
}

void ZFServer::Shutdown() {
    stopping_ = true;
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& client : clients_) {
        client->control->Shutdown();
        std::lock_guard<std::mutex> hold_client(client->mutex);
        if (client->data != nullptr) client->data->Shutdown();
    }
}

bool ZFServer::Run() {
    if (root_.empty()) {
        host_.Log(3, "No folder to serve");
        return false;
    }
    std::string error;
    std::unique_ptr<ZPSocket> listener = ZPSocket::Listen(options_.address, options_.port, error);
    if (listener == nullptr) {
        host_.Log(3, "Unable to listen on port " + std::to_string(options_.port) + ": " + error);
        return false;
    }
    host_.Log(6, "Listening on port " + std::to_string(listener->LocalPort()));
    while (!stopping_) {
        std::unique_ptr<ZPSocket> connection = listener->Accept(kSliceMs);
        std::lock_guard<std::mutex> hold(mutex_);
        // Threads that ended are joined as the next connections come.
        for (auto at = clients_.begin(); at != clients_.end();) {
            if ((*at)->done) {
                (*at)->thread.join();
                at = clients_.erase(at);
            } else {
                ++at;
            }
        }
        if (connection == nullptr || stopping_) continue;
        auto client = std::make_unique<Client>();
        client->control = std::move(connection);
        Client& added = *client;
        clients_.push_back(std::move(client));
        added.thread = std::thread([this, &added] {
            Serve(added);
            added.done = true;
        });
    }
    listener.reset();
    // Clients that came after the stop's shut-down are shut down here.
    Shutdown();
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& client : clients_)
        if (client->thread.joinable()) client->thread.join();
    clients_.clear();
    return true;
}

namespace {

// One client's commands that need a data connection or files, beside its session.
class ZFConversation {
public:
    ZFConversation(ZFServerHost& host, const std::string& root, const ZFServerOptions& options,
                   ZPSocket& control, std::mutex& mutex, std::unique_ptr<ZPSocket>& passive,
                   ZPSocket*& data, const std::atomic<bool>& stopping)
        : host_(host),
          root_(root),
          options_(options),
          control_(control),
          mutex_(mutex),
          passive_(passive),
          data_(data),
          stopping_(stopping),
          session_(host, root, options.session) {}

    // The reply to one line, or empty when the reply was sent already.
    std::string Answer(const std::string& line);
    bool Ended() const { return session_.Ended(); }
    bool LoggedIn() const { return session_.LoggedIn(); }

private:
    std::string Passive(bool extended, const std::string& argument);
    std::string List(bool names_only, const std::string& argument);
    std::string Retrieve(const std::string& argument);
    std::string Store(const std::string& argument);
    // The file a client's path names, false when none may be named.
    bool File(const std::string& argument, std::string& r_file, std::string* r_resolved = nullptr);
    std::unique_ptr<ZPSocket> OpenData();
    void CloseData(std::unique_ptr<ZPSocket>& socket);

    ZFServerHost& host_;
    const std::string& root_;
    const ZFServerOptions& options_;
    ZPSocket& control_;
    std::mutex& mutex_;
    std::unique_ptr<ZPSocket>& passive_;
    ZPSocket*& data_;
    const std::atomic<bool>& stopping_;
    ZFSession session_;
};

bool ZFConversation::File(const std::string& argument, std::string& r_file,
                          std::string* r_resolved) {
    std::string resolved = ZFResolvePath(session_.Current(), argument);
    if (r_resolved != nullptr) *r_resolved = resolved;
    return !resolved.empty() && ZFFileInsideRoot(root_, resolved, r_file);
}

std::string ZFConversation::Passive(bool extended, const std::string& argument) {
    if (extended && (argument == "ALL" || argument == "all")) return Line(200, "EPSV ALL ok");
    std::string address = control_.LocalAddress();
    if (!extended && address.find(':') != std::string::npos)
        return Line(425, "PASV needs IPv4: use EPSV");
    std::string error;
    std::unique_ptr<ZPSocket> listener = ZPSocket::Listen(address, 0, error);
    if (listener == nullptr) return Line(425, "Can't open a data connection: " + error);
    uint16_t port = listener->LocalPort();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        passive_ = std::move(listener);
    }
    if (extended) return Line(229, "Extended Passive mode OK (|||" + std::to_string(port) + "|)");
    std::string numbers = address;
    for (char& c : numbers)
        if (c == '.') c = ',';
    return Line(227, "Entering Passive Mode (" + numbers + "," + std::to_string(port / 256) + "," +
                         std::to_string(port % 256) + ")");
}

std::unique_ptr<ZPSocket> ZFConversation::OpenData() {
    std::unique_ptr<ZPSocket> listener;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        listener = std::move(passive_);
    }
    if (listener == nullptr) return nullptr;
    std::unique_ptr<ZPSocket> socket;
    for (int32_t waited = 0; socket == nullptr && waited < kDataWaitMs && !stopping_;
         waited += kSliceMs)
        socket = listener->Accept(kSliceMs);
    if (socket == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(mutex_);
    data_ = socket.get();
    return socket;
}

void ZFConversation::CloseData(std::unique_ptr<ZPSocket>& socket) {
    std::lock_guard<std::mutex> hold(mutex_);
    data_ = nullptr;
    socket.reset();
}

std::string ZFConversation::List(bool names_only, const std::string& argument) {
    // Options such as "-la" come before the path, if any.
    std::string path = argument;
    while (!path.empty() && path.front() == '-') {
        size_t space = path.find(' ');
        path = space == std::string::npos ? "" : path.substr(space + 1);
    }
    std::string file;
    ZPFileInfo info;
    if (!File(path, file) || !ZPFiles::Info(file, info))
        return Line(550, "No such file or directory");
    std::vector<ZPFileInfo> entries;
    if (info.folder) {
        if (!ZPFiles::List(file, entries)) return Line(550, "Can't read the directory");
    } else {
        entries.push_back(info);
    }
    std::string text;
    for (const ZPFileInfo& entry : entries) {
        if (entry.name.front() == '.' && !options_.dot_files) continue;
        text += names_only ? entry.name : ListLine(entry);
        text += "\r\n";
    }
    if (!control_.Send(Line(150, "Accepted data connection"))) return "";
    std::unique_ptr<ZPSocket> socket = OpenData();
    if (socket == nullptr) return Line(425, "No data connection");
    bool sent = socket->Send(text);
    CloseData(socket);
    return sent ? Line(226, std::to_string(entries.size()) + " matches total")
                : Line(426, "Data connection closed");
}

std::string ZFConversation::Retrieve(const std::string& argument) {
    std::string file;
    std::unique_ptr<ZPFile> source;
    if (!File(argument, file) || (source = ZPFile::OpenForReading(file)) == nullptr)
        return Line(550, "Can't open " + argument);
    if (!control_.Send(Line(150, "Accepted data connection"))) return "";
    std::unique_ptr<ZPSocket> socket = OpenData();
    if (socket == nullptr) return Line(425, "No data connection");
    std::vector<char> buffer(kChunk);
    bool sent = true;
    while (size_t got = source->Read(buffer.data(), buffer.size()))
        if (!(sent = socket->Send(std::string_view(buffer.data(), got)))) break;
    CloseData(socket);
    return sent ? Line(226, "File successfully transferred") : Line(426, "Transfer aborted");
}

std::string ZFConversation::Store(const std::string& argument) {
    std::string file;
    std::string resolved;
    std::unique_ptr<ZPFile> target;
    if (!File(argument, file, &resolved) || resolved == "/" ||
        (target = ZPFile::OpenForWriting(file)) == nullptr)
        return Line(553, "Can't open " + argument);
    if (!control_.Send(Line(150, "Accepted data connection"))) return "";
    std::unique_ptr<ZPSocket> socket = OpenData();
    if (socket == nullptr) return Line(425, "No data connection");
    std::vector<char> buffer(kChunk);
    bool written = true;
    while (size_t got = socket->Receive(buffer.data(), buffer.size()))
        if (!(written = target->Write(buffer.data(), got))) break;
    CloseData(socket);
    return written ? Line(226, "File successfully transferred") : Line(451, "Write failed");
}

std::string ZFConversation::Answer(const std::string& line) {
    ZFCommand command = ZFParseCommand(line);
    if (command.status != ZFCommandStatus::kOk || !session_.LoggedIn())
        return session_.Answer(line);
    const std::string& verb = command.verb;
    const std::string& argument = command.argument;
    if (verb == "PASV") return Passive(false, argument);
    if (verb == "EPSV") return Passive(true, argument);
    if (verb == "LIST") return List(false, argument);
    if (verb == "NLST") return List(true, argument);
    if (verb == "RETR") return Retrieve(argument);
    if (verb == "STOR") return Store(argument);
    std::string file;
    std::string resolved;
    bool named = (verb == "DELE" || verb == "MKD" || verb == "RMD" || verb == "SIZE") &&
                 File(argument, file, &resolved) && resolved != "/";
    ZPFileInfo info;
    if (verb == "DELE")
        return named && ZPFiles::Info(file, info) && !info.folder && ZPFiles::RemoveFile(file)
                   ? Line(250, "Deleted " + argument)
                   : Line(550, "Could not delete " + argument);
    if (verb == "MKD") {
        if (!named || !ZPFiles::MakeFolder(file)) return Line(550, "Can't create the directory");
        std::string quoted = "\"";
        for (char c : resolved)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return Line(257, quoted + "\" : The directory was successfully created");
    }
    if (verb == "RMD")
        return named && ZPFiles::RemoveFolder(file)
                   ? Line(250, "The directory was successfully removed")
                   : Line(550, "Can't remove the directory");
    if (verb == "SIZE")
        return named && ZPFiles::Info(file, info) && !info.folder && !info.link
                   ? Line(213, std::to_string(info.size))
                   : Line(550, "Can't check for file existence");
    return session_.Answer(line);
}

}  // namespace

void ZFServer::Serve(Client& client) {
    ZPSocket& control = *client.control;
    ZFConversation conversation(host_, root_, options_, control, client.mutex, client.passive,
                                client.data, stopping_);
    if (!control.Send(Line(220, "FTP server ready"))) return;
    std::string pending;
    bool discarding = false;
    char buffer[1024];
    bool logged_in = false;
    while (!conversation.Ended() && !stopping_) {
        size_t newline = pending.find('\n');
        if (newline == std::string::npos) {
            if (pending.size() > kZFMaxCommandLine) {
                // The rest of an overlong line is dropped as it comes.
                pending.clear();
                if (!discarding && !control.Send(Line(500, "Line too long"))) break;
                discarding = true;
            }
            size_t got = control.Receive(buffer, sizeof buffer);
            if (got == 0) break;
            pending.append(buffer, got);
            continue;
        }
        std::string line = pending.substr(0, newline + 1);
        pending.erase(0, newline + 1);
        if (discarding) {
            discarding = false;
            continue;
        }
        std::string reply = conversation.Answer(line);
        if (!reply.empty() && !control.Send(reply)) break;
        if (conversation.LoggedIn() != logged_in) {
            logged_in = conversation.LoggedIn();
            if (logged_in)
                host_.LoggedIn();
            else
                host_.LoggedOut();
        }
    }
    if (logged_in) host_.LoggedOut();
}
