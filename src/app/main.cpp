#include "app/Application.h"
#include "platform/HeapRelease.h"

#include <cstdio>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    tamlo::limitHeapRetention();
    std::string relaunch;
    const int code = tamlo::runApplication(argc, argv, &relaunch);
    if (!relaunch.empty()) {
        // The installed update takes this process's place, after everything of the
        // old version (its single-instance socket included) has gone.
        char *const arguments[] = {relaunch.data(), nullptr};
        ::execv(relaunch.c_str(), arguments);
        std::perror("Tamlo: the updated program could not be started");
    }
    return code;
}
