/*
 * Sets a program's owner-execute bit and launches it detached. The error_code overload turns a
 * permissions failure into a false return instead of an exception.
 */
#include "client/ProgramStarter.h"

#include "util/process/Subprocess.h"

#include <system_error>

namespace tessaro::client {

bool makeExecutable(const std::filesystem::path& program)
{
    std::error_code error;
    std::filesystem::permissions(program, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add,
                                 error);
    return !error;
}

bool startProgramDetached(const std::filesystem::path& program)
{
    // A bare file name has no parent path, so the current folder "." becomes its working folder.
    return util::Subprocess::startDetached(program, program.has_parent_path() ? program.parent_path() : ".");
}

} // namespace tessaro::client
