// vireo_pipe_host PROGRAM [ARGUMENT...]
// Starts the program with its standard input and output on Windows pipes,
// as a Windows GUI starts an engine, copies this process's standard input
// to it and its output back, and ends with its exit status. Under Wine this
// process's own streams are Linux pipes: without the host, the engine would
// only ever see those.

#include <cstdio>
#include <string>
#include <windows.h>

namespace {

struct copy_t {
    HANDLE from;
    HANDLE to;
};

// Copies until the source ends or the destination is closed, then closes
// the destination: the reader on the other side sees the end.
DWORD WINAPI copy(void* data) {
    const copy_t* c = static_cast<const copy_t*>(data);
    char buffer[4096];
    DWORD read, written;
    while (ReadFile(c->from, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        if (!WriteFile(c->to, buffer, read, &written, nullptr)) break;
    }
    CloseHandle(c->to);
    return 0;
}

// A pipe whose end for the child is inherited and whose other end is not.
void child_pipe(HANDLE* child_end, HANDLE* own_end, bool child_reads) {
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE read, write;
    if (!CreatePipe(&read, &write, &inherit, 0)) {
        fprintf(stderr, "vireo_pipe_host: CreatePipe(): error %lu\n", GetLastError());
        ExitProcess(2);
    }
    *child_end = child_reads ? read : write;
    *own_end = child_reads ? write : read;
    SetHandleInformation(*own_end, HANDLE_FLAG_INHERIT, 0);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        fprintf(stderr, "usage: vireo_pipe_host PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    std::string command;
    for (int i = 1; i < argc; i++) command += std::string(i > 1 ? " \"" : "\"") + argv[i] + "\"";

    HANDLE child_input, to_child, child_output, from_child;
    child_pipe(&child_input, &to_child, true);
    child_pipe(&child_output, &from_child, false);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        fprintf(stderr, "vireo_pipe_host: CreateProcess(%s): error %lu\n", command.c_str(),
                GetLastError());
        return 2;
    }
    CloseHandle(child_input);
    CloseHandle(child_output);

    copy_t input = {GetStdHandle(STD_INPUT_HANDLE), to_child};
    copy_t output = {from_child, GetStdHandle(STD_OUTPUT_HANDLE)};
    CloseHandle(CreateThread(nullptr, 0, copy, &input, 0, nullptr));
    copy(&output); // until the child's output ends

    DWORD status = 2;
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &status);
    return static_cast<int>(status);
}
