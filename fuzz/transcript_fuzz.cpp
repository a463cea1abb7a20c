// switchsim's transcripts: any text parses without harm, and any output recorded in format 2
// reads back as the same output lines, none of them a command, whatever the output holds
// (prompts, '#', '\', blank lines, bytes of any value). Input: the output of one command.
#include "fuzz.h"
#include "text.h"
#include "transcript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    switchsim::Transcript any;
    std::string error;
    if (switchsim::parse_transcript("any", bytes, &any, &error))
        for (const switchsim::TranscriptLine &line : any.lines)
            FUZZ_REQUIRE(line.number >= 1 && line.number <= size);

    switchsim::Transcript t;
    FUZZ_REQUIRE(switchsim::parse_transcript("recorded", "# format: 2\nswitch# show\n" + switchsim::recorded_output(bytes),
                                             &t, &error));
    std::vector<std::string> output = switchsim::split_lines(bytes);
    FUZZ_REQUIRE(t.lines.size() == output.size() + 1);
    FUZZ_REQUIRE(t.lines[0].command && t.lines[0].input == "show");
    for (size_t i = 0; i < output.size(); ++i)
        FUZZ_REQUIRE(!t.lines[i + 1].command && t.lines[i + 1].text == output[i]);
    return 0;
}
