// Reading, replaying and recording transcripts.
#include "transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text.h"
#include "userfiles.h"

namespace switchsim {
namespace {

// Turns a transcript's text into options and numbered lines, replays its commands against a
// session, and writes new transcripts. parse_transcript sorts the lines with take_header and
// body_line; replay_transcript then feeds the commands to the Replayer and compares the collected
// output with the expected lines by position. The Recorder goes the other way: open, then command
// and output in turn, then finish, which renames the temporary into place. recorded_output adds
// the escape character that body_line takes off, and both sides rely on command_of to recognise a
// prompt.
constexpr char kHost[] = "switch";
constexpr char kEscape = '\\';
constexpr char kFormat[] = "# format:";
constexpr char kOptions[] = "# options:";
constexpr char kFormatLine[] = "# format: 2\n";

// The switchsim options that a header may give: the switch a transcript was recorded on.
// Nothing that names a file or a state directory, since a transcript may come from anywhere.
struct HeaderOption {
    const char *name;
    bool takesValue;
};

constexpr HeaderOption kHeaderOptions[] = {{"--ports", true}, {"--demo", false}, {"--no-sandbox", false}};

bool is_comment(const std::string &line) { return !line.empty() && line[0] == '#'; }

// compare() clips the count to the line's length, so a line shorter than the prefix is simply
// unequal.
bool starts_with(const std::string &line, const char *prefix) { return line.compare(0, strlen(prefix), prefix) == 0; }

std::vector<std::string> words_of(const std::string &text)
{
    std::vector<std::string> words;
    // When the last word runs to the end of the text, at becomes npos, and a search from there
    // finds nothing and ends the loop.
    for (size_t at = text.find_first_not_of(" \t"); at != std::string::npos; at = text.find_first_not_of(" \t", at)) {
        size_t end = text.find_first_of(" \t", at);
        words.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end;
    }
    return words;
}

const HeaderOption *header_option(const std::string &word)
{
    for (const HeaderOption &o : kHeaderOptions)
        if (word == o.name)
            return &o;
    return nullptr;
}

// Options and values are stored as separate words: "--ports 8 --demo" gives three entries. Several
// option lines add up, and words stored before a bad one stay in t->options.
bool take_options(const std::string &text, Transcript *t, std::string *why)
{
    std::vector<std::string> words = words_of(text);
    for (size_t i = 0; i < words.size(); ++i) {
        const HeaderOption *o = header_option(words[i]);
        if (o == nullptr) {
            *why = "\"# options:\" takes --ports N, --demo and --no-sandbox, not \"" + words[i] + "\"";
            return false;
        }
        t->options.push_back(words[i]);
        if (!o->takesValue)
            continue;
        // Steps on to the value, so words[i - 1] below is the option itself.
        if (++i == words.size()) {
            *why = words[i - 1] + " without its value";
            return false;
        }
        t->options.push_back(words[i]);
    }
    return true;
}

// A line of the header: the format, options, or a description that nothing reads.
bool take_header(const std::string &line, Transcript *t, std::string *why)
{
    if (starts_with(line, kOptions))
        return take_options(line.substr(strlen(kOptions)), t, why);
    if (!starts_with(line, kFormat))
        return true;
    std::vector<std::string> words = words_of(line.substr(strlen(kFormat)));
    if (words.size() == 1 && (words[0] == "1" || words[0] == "2")) {
        // body_line depends on this flag, so it has to be settled before the first body line;
        // parse_transcript stops calling take_header there.
        t->escaped = words[0] == "2";
        return true;
    }
    // The refused value is quoted whole, its words joined by single spaces.
    std::string value = words.empty() ? "" : words[0];
    for (size_t i = 1; i < words.size(); ++i)
        value += " " + words[i];
    *why = "unknown transcript format \"" + value + "\": this switchsim reads formats 1 and 2";
    return false;
}

TranscriptLine body_line(size_t number, const std::string &line, bool escaped)
{
    // In format 2, "\switch# x" is the expected output "switch# x" and no command. Only the first
    // character goes, so a doubled escape leaves one; in format 1 the backslash is ordinary text.
    if (escaped && !line.empty() && line[0] == kEscape)
        return {number, line.substr(1), false, ""};
    TranscriptLine l{number, line, false, ""};
    l.command = command_of(line, &l.input);
    return l;
}


// What the replay printed, as far as it is compared.
void add_output(const Transcript &t, const std::string &text, std::vector<std::string> *got)
{
    // Format 1 drops '#' lines here because parse_transcript leaves them out of t.lines too;
    // otherwise the two sides would no longer match by position.
    for (std::string &line : split_lines(text))
        if (t.escaped || !is_comment(line))
            got->push_back(std::move(line));
}

// The first line from `from` on where the expected and the printed lines differ; with the
// replay still going, only the lines printed so far count.
size_t first_difference(const Transcript &t, const std::vector<std::string> &got, size_t from, bool ended)
{
    size_t i = from;
    while (i < t.lines.size() && i < got.size() && t.lines[i].text == got[i])
        ++i;
    // With three expected lines, two equal ones so far are a difference at index 2 only once the
    // replay has ended, while a fourth printed line is one at index 3 at any time.
    bool differs = i < t.lines.size() && i < got.size();
    bool longer = i == t.lines.size() && i < got.size();
    bool shorter = ended && i < t.lines.size() && i == got.size();
    return differs || longer || shorter ? i : SIZE_MAX;
}

void report(const std::string &name, const Transcript &t, const std::vector<std::string> &got, size_t i)
{
    size_t number = i < t.lines.size() ? t.lines[i].number : (t.lines.empty() ? 0 : t.lines.back().number) + 1;
    printf("%s:%zu: the output differs\n  expected: %s\n  got:      %s\n", name.c_str(), number,
           i < t.lines.size() ? t.lines[i].text.c_str() : "(the end of the transcript)",
           i < got.size() ? got[i].c_str() : "(the end of the output)");
}

// Has to cover each form that parse_transcript and body_line treat specially, or recorded output
// would not read back as the same text.
bool needs_escape(const std::string &line)
{
    std::string command;
    return !line.empty() && (line[0] == '#' || line[0] == kEscape || command_of(line, &command));
}

// A name for the temporary beside the file that no other process takes.
int create_temporary(int dir, const std::string &leaf, mode_t mode, std::string *temp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char bytes[6];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
            return -1;
        *temp = "." + leaf + ".";
        // A byte of 40 gives 40 % 36 = 4, the letter 'e'.
        for (unsigned char b : bytes)
            *temp += "abcdefghijklmnopqrstuvwxyz0123456789"[b % 36];
        // O_EXCL makes the call fail if the name exists, even as a symbolic link. Only that
        // failure leads to another name; other errors go back at once with errno set.
        int fd = openat(dir, temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // After 100 taken names errno is still EEXIST, which open() puts in its message.
    return -1;
}

} // namespace

bool command_of(const std::string &line, std::string *command)
{
    size_t n = strlen(kHost);
    if (line.compare(0, n, kHost) != 0)
        return false;
    size_t at = n;
    if (at < line.size() && line[at] == '(') {
        // The first character after '(' that is neither a lowercase letter nor '-' must be the
        // closing parenthesis, so "switch(a b)# " is output.
        size_t close = line.find(')', at);
        if (close == std::string::npos || line.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 1) != close)
            return false;
        at = close + 1;
    }
    // The space is part of the prompt: "switch# " is an empty command, "switch#" is output. at is
    // at most the line's size here, so compare() cannot throw.
    if (line.compare(at, 2, "# ") != 0)
        return false;
    *command = line.substr(at + 2);
    return true;
}

bool parse_transcript(const std::string &name, const std::string &text, Transcript *t, std::string *error)
{
    std::vector<std::string> lines = split_lines(text);
    bool head = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line that is not a comment, even an empty one, ends the header for good; '#'
        // lines after it are skipped unread.
        if (!is_comment(lines[i])) {
            head = false;
            t->lines.push_back(body_line(i + 1, lines[i], t->escaped));
            continue;
        }
        std::string why;
        if (head && !take_header(lines[i], t, &why)) {
            *error = name;
            error->append(":").append(std::to_string(i + 1)).append(": ").append(why);
            return false;
        }
    }
    return true;
}

bool read_transcript(const std::string &name, Transcript *t, std::string *error)
{
    std::string text;
    return userfiles::read(name, &text, error) && parse_transcript(name, text, t, error);
}

// A last line without a line feed gets one here, so the next prompt starts on its own line. Empty
// output adds nothing.
std::string recorded_output(const std::string &text)
{
    std::string lines;
    for (const std::string &line : split_lines(text))
        lines.append(needs_escape(line) ? std::string(1, kEscape) : "").append(line).append("\n");
    return lines;
}

int replay_transcript(const std::string &name, const Transcript &t, const Replayer &r)
{
    std::vector<std::string> got;
    // How many leading lines are already known to match; each comparison starts there instead of
    // at the top.
    size_t same = 0;
    for (const TranscriptLine &line : t.lines) {
        // Commands after the end of the session are not run. Their lines are then absent from got,
        // and the last comparison reports the first of them.
        if (!line.command || r.done())
            continue;
        add_output(t, r.run(line.input), &got);
        // Tested before the comparison, since output cut short by a signal would otherwise be
        // reported as a difference.
        if (r.interrupted()) {
            fprintf(stderr, "switchsim: the replay of %s was interrupted\n", name.c_str());
            return 2;
        }
        if (size_t i = first_difference(t, got, same, false); i != SIZE_MAX) {
            report(name, t, got, i);
            return 1;
        }
        same = got.size() < t.lines.size() ? got.size() : t.lines.size();
    }
    // Only now do missing lines count, including expected output in a transcript that has no
    // command at all.
    if (size_t i = first_difference(t, got, same, true); i != SIZE_MAX) {
        report(name, t, got, i);
        return 1;
    }
    printf("%s: %zu lines as recorded\n", name.c_str(), t.lines.size());
    return 0;
}

Recorder::~Recorder()
{
    if (fd_ >= 0)
        close(fd_);
    // Needs dir_ still open. temp_ is empty after a successful finish() or a give_up(), so only a
    // temporary still in progress is removed.
    if (!temp_.empty())
        unlinkat(dir_, temp_.c_str(), 0);
    if (dir_ >= 0)
        close(dir_);
}

bool Recorder::open(const std::string &name, const std::vector<std::string> &options, std::string *error)
{
    name_ = name;
    dir_ = userfiles::open_parent(name, &leaf_, error);
    if (dir_ < 0)
        return false;
    struct stat st{};
    bool exists = fstatat(dir_, leaf_.c_str(), &st, 0) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        *error = name + ": a directory";
        return false;
    }
    // A device or FIFO is opened without O_CREAT and temp_ stays empty; the other methods tell the
    // direct case by that.
    bool direct = exists && !S_ISREG(st.st_mode);
    if (direct)
        fd_ = openat(dir_, leaf_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    else if (exists && faccessat(dir_, leaf_.c_str(), W_OK, AT_EACCESS) != 0)
        fd_ = -1; // a file that its owner keeps from being written is not replaced either
    else
        fd_ = create_temporary(dir_, leaf_, 0644, &temp_);
    if (fd_ < 0) {
        *error = name + ": " + strerror(errno);
        // create_temporary leaves the last name it tried here. No file was made under it, and one
        // that exists belongs to someone else, so the destructor must not unlink it.
        temp_.clear();
        return false;
    }
    if (exists && !direct) {
        (void)fchmod(fd_, st.st_mode & 07777); // the replaced file's own mode
        // st describes the file as it was before recording, so its device and inode are what reads
        // are checked against, whatever name leads there.
        userfiles::refuse_reads_of(st);
    }
    std::string header = kFormatLine;
    if (!options.empty()) {
        header += "# options:";
        for (const std::string &o : options)
            header += " " + o;
        header += "\n";
    }
    // A write error here does not change the result of open(): put() gives up, active() turns
    // false and finish() returns false.
    put(header);
    return true;
}

void Recorder::give_up(const char *what)
{
    // Must come first, while errno is still that of the failed call; close and unlinkat below may
    // change it. Afterwards fd_ is -1, so later put() calls do nothing, and failed_ makes finish()
    // return false.
    fprintf(stderr, "switchsim: the transcript %s cannot be %s: %s%s\n", name_.c_str(), what, strerror(errno),
            temp_.empty() ? "" : "; the file is left as it was");
    failed_ = true;
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    if (!temp_.empty())
        unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
}

void Recorder::put(const std::string &text)
{
    if (fd_ >= 0 && !write_all(fd_, text))
        give_up("written");
}

void Recorder::command(const std::string &prompt, const std::string &line) { put(prompt + line + "\n"); }

void Recorder::output(const std::string &text) { put(recorded_output(text)); }

bool Recorder::finish()
{
    // True for a recorder that was never opened, false after give_up().
    if (fd_ < 0)
        return !failed_;
    // The temporary is synced before the rename, so that the file's name does not come to stand
    // for contents that are not yet on disk. A direct file is not synced, since a FIFO, for one,
    // does not support it.
    bool synced = temp_.empty() || fsync(fd_) == 0;
    int saved = errno;
    int closed = close(fd_);
    // Cleared at once, so that neither give_up() nor the destructor closes the descriptor a second
    // time.
    fd_ = -1;
    // give_up() prints errno: the error of close if that failed, else the one fsync left.
    errno = closed != 0 ? errno : saved;
    if (!synced || closed != 0) {
        give_up("written");
        return false;
    }
    if (temp_.empty())
        return true;
    if (renameat(dir_, temp_.c_str(), dir_, leaf_.c_str()) != 0) {
        give_up("put in place");
        return false;
    }
    // The temporary's name is gone after the rename; the destructor must not try to remove it.
    temp_.clear();
    fsync(dir_); // the rename itself; the transcript is whole either way
    return true;
}

} // namespace switchsim
