// SPDX-License-Identifier: GPL-3.0-or-later
// A search record given to `farewise-cli render`: it is rendered, or refused
// as a usage error; any other failure is a finding. The pages always go to the
// scratch folder, whatever file names the record asks for.
#include "cli/commands.h"
#include "fuzz_scratch.h"
#include "platform/program_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool appDirSet = (SetAppDir(ScratchDir().string()), true);
    (void)appDirSet;
    std::string text(AsText(data, size));
    nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (record.is_object()) {
        record["resultFile"] = (ScratchDir() / "airlines.html").string();
        record["agentFile"] = (ScratchDir() / "agents.html").string();
        text = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    const std::string path = WriteScratchFile("record.json", reinterpret_cast<const uint8_t*>(text.data()),
                                              text.size()).string();
    cli::ArgReader args({"--record", path});
    try {
        cli::RunRender(args);
    } catch (const cli::UsageError&) {
        // A record that is not one is refused with exit status 2.
    } catch (const std::exception& e) {
        FuzzFailure(std::string("render failed with \"") + e.what() + "\" instead of refusing the record");
    }
    return 0;
}
