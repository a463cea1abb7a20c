// Transcripts: a session as pipe mode prints it, each command after its prompt followed by
// its output. "--record" writes one from a session (Recorder), "--replay" runs one in this
// process and reports the first line that differs (check.h runs them for "--check").
//
// The lines: a header of leading '#' lines ("# format: 2", "# options: ...", and any
// description), later '#' lines are comments, a line that begins with a prompt is a command,
// every other line is output. In format 2, which --record writes, an output line that would
// read as a command, a comment or an escaped line is written after a '\', and all output is
// compared; a file without a format line (format 1, as written by switchsim 1.0) is read as
// before: its prompt lines are commands and output lines that begin with '#' are not compared.
#ifndef SWITCHSIM_TRANSCRIPT_H
#define SWITCHSIM_TRANSCRIPT_H

#include <functional>
#include <string>
#include <vector>

namespace switchsim {

// The command of a line that begins with a prompt ("switch# ", "switch(config-if)# ");
// false for an output line.
bool command_of(const std::string &line, std::string *command);

struct TranscriptLine {
    size_t number;     // in the file, from 1
    std::string text;  // what the replay prints there
    bool command;      // text is a prompt and the command in `input`
    std::string input;
};

struct Transcript {
    std::vector<std::string> options; // of "# options:": switchsim options of the replay
    bool escaped = false;             // format 2
    std::vector<TranscriptLine> lines; // what the replay must print, in order
};

// The text of the transcript NAME; false with "NAME:N: why" for a header line it cannot take.
bool parse_transcript(const std::string &name, const std::string &text, Transcript *t, std::string *error);
// The named file (a user's file, userfiles.h) as a transcript; false with the reason.
bool read_transcript(const std::string &name, Transcript *t, std::string *error);

// A command's output as format 2 holds it: whole lines, those that would read as something
// else after a '\'.
std::string recorded_output(const std::string &text);

// What a replay needs from the session it runs in.
struct Replayer {
    std::function<std::string(const std::string &command)> run; // what pipe mode prints for it
    std::function<bool()> done;                                  // the session has ended ("exit")
    std::function<bool()> interrupted;                           // a signal cut it short
};

// Runs the transcript's commands in order and compares what they print, line by line, up to
// the first difference. Prints "NAME: N lines as recorded", or the first difference with its
// line number and both texts. Status: 0 all as recorded, 1 a difference, 2 interrupted.
int replay_transcript(const std::string &name, const Transcript &t, const Replayer &r);

// Writes a transcript in format 2 through a temporary beside the file, which finish() puts in
// its place; a file that is not a regular one (a device, a FIFO) is written directly. While
// it is recorded, the file cannot be read as a configuration (userfiles.h).
class Recorder {
public:
    Recorder() = default;
    ~Recorder(); // an unfinished temporary is removed, the file left as it was
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Starts the transcript, a file the user named on the machine; its header names the
    // switchsim options that a replay needs (--ports N, --demo, --no-sandbox).
    bool open(const std::string &name, const std::vector<std::string> &options, std::string *error);
    bool active() const { return fd_ >= 0; }
    void command(const std::string &prompt, const std::string &line);
    void output(const std::string &text);
    // Puts the transcript in place; false, after saying why, when any part of it could not be
    // written (a file written through a temporary is then as it was).
    bool finish();

private:
    void put(const std::string &text);
    void give_up(const char *what);

    std::string name_;
    int fd_ = -1;
    int dir_ = -1;      // the directory of the file, with a temporary in it
    std::string leaf_;  // the file's name there
    std::string temp_;  // the temporary's; empty when the file is written directly
    bool failed_ = false;
};

} // namespace switchsim

#endif
