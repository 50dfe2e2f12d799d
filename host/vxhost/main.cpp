// vxhost: loads a module file as a host would and drives one of its modules.
#include "command_line.h"
#include "vxhost.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

// Writes the general usage line, then each command's help in turn, then the exit-status text.
void printUsage(FILE* out)
{
    std::fputs("usage: vxhost COMMAND FILE ...   (vxhost COMMAND --help for one command)\n\n", out);
    for (const char* help : {vxhost::listHelp, vxhost::audioHelp, vxhost::guiHelp, vxhost::paintHelp}) {
        std::fputs(help, out);
        std::fputs("\n", out);
    }
    std::fputs(vxhost::exitStatusHelp, out);
}

int runCommand(const std::string& command, const std::vector<std::string>& args)
{
    // Each command receives only the arguments after its name, and its return value becomes the
    // exit status.
    if (command == "list")
        return vxhost::runList(args);
    if (command == "audio")
        return vxhost::runAudio(args);
    if (command == "gui")
        return vxhost::runGui(args);
    if (command == "paint")
        return vxhost::runPaint(args);
    // Help is recognized here only in the command position; "help" is accepted alongside the
    // option spellings.
    if (command == "--help" || command == "-h" || command == "help") {
        printUsage(stdout);
        return 0;
    }
    throw vxhost::UsageError("unknown command " + vxhost::quote(command) + " (see vxhost --help)");
}

// Writes the message after "vxhost: " as one line on standard error, then returns status so each
// handler can return it directly.
int fail(int status, const char* message)
{
    std::fflush(stdout); // what was printed comes first
    std::fprintf(stderr, "vxhost: %s\n", message);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    try {
        args = vxhost::commandLineArguments(argc, argv);
        if (args.empty())
            throw vxhost::UsageError("no command: list, audio, gui or paint (see vxhost --help)");
        // Copied by value, since erasing the first element next would leave a reference to it
        // dangling.
        const std::string command = args[0];
        args.erase(args.begin());
        const int status = runCommand(command, args);
        // Output is flushed and checked only after a command returns; a write failure found here
        // still ends with status 1 through RunError.
        vxhost::checkOutput(true);
        return status;
    } catch (const vxhost::UsageError& e) {
        return fail(2, e.what());
    } catch (const vxhost::RunError& e) {
        return fail(1, e.what());
    } catch (const std::bad_alloc&) {
        // Both allocation failures, including a container grown past its maximum size, give the
        // same message and status 1.
        return fail(1, "out of memory");
    } catch (const std::length_error&) {
        return fail(1, "out of memory");
    } catch (const std::exception& e) {
        return fail(1, e.what());
    }
}
