#include "app/Application.h"

int main(int argc, char **argv)
{
    return tamlo::runApplication(argc, argv);
}
