// Placeholder until this program lands; it must build.
int main() { return 0; }
