/*
 * Passes the process's arguments to ClientMain and returns its exit status.
 */
#include "app/client_main.h"

int main(int argc, char *argv[])
{
    return ClientMain::run(argc, argv);
}
