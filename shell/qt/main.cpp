// SPDX-License-Identifier: GPL-3.0-or-later
// Farewise: searches the airlines' and agents' booking sites at once.
//   Farewise [--set KEY=VALUE]... [-RegServer | -UnregServer | -Embedding]
#include "farewise_app.h"

int main(int argc, char** argv)
{
    CFarewiseApp app(argc, argv);
    return app.Run();
}
