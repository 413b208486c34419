/*
 * Hands the command line to the shared test runner and returns its exit code.
 */
#include "TestClassTable.h"

int main(int argc, char* argv[])
{
    return tessaro::test::runTestClass(argc, argv);
}
