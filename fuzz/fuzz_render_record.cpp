// SPDX-License-Identifier: GPL-3.0-or-later
// A search record given to `farewise-cli render`: it is rendered, or refused
// as a usage error; any other failure is a finding, and so is a lowest price
// that is not a whole number. The pages always go to the scratch folder,
// whatever file names the record asks for.
#include "cli/commands.h"
#include "fuzz_scratch.h"
#include "platform/program_paths.h"

#include <iostream>
#include <sstream>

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
    const std::string path
        = WriteScratchFile("record.json", reinterpret_cast<const uint8_t*>(text.data()), text.size()).string();
    cli::ArgReader args({ "--record", path });
    std::ostringstream printed;
    std::streambuf* stdoutBuffer = std::cout.rdbuf(printed.rdbuf());
    int status = -1;
    try {
        status = cli::RunRender(args);
    } catch (const cli::UsageError&) {
        // A record that is not one is refused with exit status 2.
    } catch (const std::exception& e) {
        std::cout.rdbuf(stdoutBuffer);
        FuzzFailure(std::string("render failed with \"") + e.what() + "\" instead of refusing the record");
    }
    std::cout.rdbuf(stdoutBuffer);
    if (status != 0)
        return 0;
    const nlohmann::json result = nlohmann::json::parse(printed.str());
    for (const char* key : { "minPrice", "agentMinPrice" }) {
        const std::string price = result.at(key).get<std::string>();
        FUZZ_CHECK(!price.empty() && price.find_first_not_of("0123456789") == std::string::npos,
            std::string(key) + " \"" + price + "\" is not a whole number of yuan");
    }
    return 0;
}
