// Transcripts: a session as pipe mode prints it, each command after its prompt followed by
// its output; lines that begin with '#' are comments. "--record" writes one from a session,
// "--check" replays one and reports the first line that differs.
#ifndef SWITCHSIM_TRANSCRIPT_H
#define SWITCHSIM_TRANSCRIPT_H

#include <string>
#include <vector>

namespace switchsim {

// The command of a line that begins with a prompt ("switch# ", "switch(config-if)# ");
// false for an output line.
bool command_of(const std::string &line, std::string *command);

class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Creates the transcript, a file the user named on the machine.
    bool open(const std::string &name, std::string *error);
    bool active() const { return fd_ >= 0; }
    void command(const std::string &prompt, const std::string &line);
    void output(const std::string &text);

private:
    void put(const std::string &text);
    int fd_ = -1;
};

// Replays the transcript's commands through a switchsim in pipe mode, started with the
// options given, on the state directory given or, when there is none, on a factory switch of
// its own. Prints the first difference with its line number, or what matched. Status: 0 all
// output as recorded, 1 a difference, 2 the replay could not run.
int check_transcript(const std::string &file, std::vector<std::string> options, const std::string &stateDir);

} // namespace switchsim

#endif
