#include <cstdio>

int main() {
    std::puts("Beach Resort");
    return 0;
}
