// A real tolvane-mcp child process driven over pipes, as an MCP client drives it.
#pragma once

#include "TestSupport.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Runs a server as a child process with its standard streams on pipes and exchanges one JSON
// message per line with it. A tool call becomes a JSON-RPC request written to the child's input,
// and the next line of its output is taken as the reply, so requests and replies have to
// alternate. Bytes read past a line wait in a buffer for the next read. The exit status is kept
// once the child is reaped, and the destructor goes by it. Servers started with the environment of
// one MCPFolders share a hub folder.
extern char** environ;

namespace tolvane::test {

// A home, a data folder and a hub folder of their own, as the environment of
// the servers a test starts.
struct MCPFolders {
    TempDir dir;
    std::string agents() const { return dir.path() + "/agents"; }
    std::string file(const std::string& name) const { return agents() + "/" + name; }
    std::map<std::string, std::string> env() const {
        return {{"TOLVANE_AGENTS_DIR", agents()},
                {"TOLVANE_MEASUREMENTS_DIR", dir.path() + "/data/measurements"},
                {"HOME", dir.path()}};
    }
};

class MCPProcess {
  public:
    // Starts build/tolvane-mcp with the current environment plus `env`; or
    // `command` (looked up on PATH), which is to run the server in the end.
    explicit MCPProcess(const std::map<std::string, std::string>& env, std::vector<std::string> command = {}) {
        int in[2], out[2], err[2];
        // Close-on-exec keeps these descriptors out of other children; a later server holding a
        // copy of this input pipe's write end would stop closeInput() from giving end of file. The
        // copies made by dup2 below lose the flag, so the child keeps 0, 1 and 2.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);

        std::map<std::string, std::string> merged;
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const auto eq = entry.find('=');
            if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        // Applied after the inherited variables, so a name in both takes the value from `env`.
        for (const auto& [k, v] : env) merged[k] = v;
        std::vector<std::string> entries;
        for (const auto& [k, v] : merged) entries.push_back(k + "=" + v);
        std::vector<char*> envp;
        // The pointers lead into `entries`, which must be complete by now and outlive the spawn;
        // growing it later could move the strings.
        for (auto& entry : entries) envp.push_back(entry.data());
        envp.push_back(nullptr);

        if (command.empty()) command.push_back(path());
        std::vector<char*> argv;
        for (auto& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        // posix_spawnp returns an error number rather than setting errno; pid_ goes back to -1 so
        // that the destructor has no child to kill.
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // With the child's ends closed here, reading its output reaches end of file once no
        // process holds the write end.
        stdin_ = in[1];
        stdout_ = out[0];
        stderr_ = err[0];
    }

    ~MCPProcess() {
        closeInput();
        // A reaped child is left alone, since the system may have given its pid to another
        // process.
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            int status;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {stdout_, stderr_})
            if (fd >= 0) ::close(fd);
    }

    static std::string path() { return binaryDir() + "/tolvane-mcp"; }

    // A copy would close the same descriptors and reap the same child a second time.
    MCPProcess(const MCPProcess&) = delete;
    MCPProcess& operator=(const MCPProcess&) = delete;

    pid_t pid() const { return pid_; }

    void send(const std::string& line) {
        const std::string data = line + "\n";
        size_t written = 0;
        while (written < data.size()) {
            // A pipe may take only part of a long line, so the loop goes on from the first
            // unwritten byte.
            const ssize_t n = ::write(stdin_, data.data() + written, data.size() - written);
            if (n < 0 && errno == EINTR) continue;
            ASSERT_GT(n, 0);
            written += static_cast<size_t>(n);
        }
    }

    // The next reply line, waiting up to `seconds`.
    std::optional<std::string> readLine(double seconds = 60) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (true) {
            // The buffer is searched before the clock is checked, so a line already received is
            // returned even with no time left. After a read of "A\nB", "A" is returned and "B"
            // waits for its newline.
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{stdout_, POLLIN, 0};
            // A timeout or an interrupted poll goes back to the top, where the deadline decides.
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
            // At end of file an unfinished line stays in buffer_, where readToEnd() picks it up.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // One request and its reply, parsed.
    nlohmann::json request(const nlohmann::json& message) {
        send(message.dump());
        const auto line = readLine();
        EXPECT_TRUE(line) << "no reply to " << message.dump();
        return line ? nlohmann::json::parse(*line) : nlohmann::json();
    }

    nlohmann::json callTool(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object()) {
        // Shared by all servers of the test program, so no two calls carry the same id.
        static int id = 0;
        return request({{"jsonrpc", "2.0"},
                        {"id", ++id},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", arguments}}}});
    }

    // The error text of a failed tool call; "" (and a test failure) when it succeeded.
    std::string failure(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object()) {
        const auto reply = callTool(tool, arguments);
        EXPECT_EQ(reply["result"].value("isError", false), true) << tool << ": " << reply.dump();
        if (!reply["result"].contains("isError")) return "";
        return reply["result"]["content"][0]["text"];
    }

    // The payload of a successful tool call.
    nlohmann::json payload(const std::string& tool, const nlohmann::json& arguments = nlohmann::json::object()) {
        const auto reply = callTool(tool, arguments);
        EXPECT_FALSE(reply["result"].contains("isError")) << tool << ": " << reply.dump();
        return reply["result"]["structuredContent"];
    }

    void closeInput() {
        if (stdin_ >= 0) ::close(stdin_);
        // Resetting to -1 lets the destructor call this again without closing a descriptor number
        // since reused.
        stdin_ = -1;
    }

    // Everything still written to standard output until it closes.
    std::string readToEnd(double seconds = 60) {
        std::string all;
        while (auto line = readLine(seconds)) all += *line + "\n";
        // Adds a last piece that had no newline and leaves the buffer empty. The time limit above
        // applies to each line, not to the whole.
        return all + std::exchange(buffer_, {});
    }

    // Blocks until the error stream's write end is closed everywhere, so it belongs after the
    // server has been told to end.
    std::string readStderr() {
        std::string all;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(stderr_, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<size_t>(n));
        return all;
    }

    // The exit status (as waitpid gives it), waiting up to `seconds`.
    std::optional<int> wait(double seconds = 60) {
        // A child can be reaped only once; later calls answer from the kept status.
        if (status_) return status_;
        const bool ended = waitUntil(
            [&] {
                int status;
                // WNOHANG makes waitpid return 0 while the child runs, so status_ stays empty and
                // the polling goes on.
                if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
                return status_.has_value();
            },
            seconds);
        return ended ? status_ : std::nullopt;
    }

    // SIGKILL and reap, as a client that dies takes its server with it.
    void kill() {
        ::kill(pid_, SIGKILL);
        // Records the status, so the destructor does not signal this pid again.
        wait();
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1, stderr_ = -1;
    std::string buffer_;
    // Empty until wait() has reaped the child.
    std::optional<int> status_;
};

} // namespace tolvane::test
