// kltsk, the task executor.
#include "taskexec/forms/TaskApplication.h"

int main(int argc, char** argv) { return RunTaskExecutor(argc, argv); }
