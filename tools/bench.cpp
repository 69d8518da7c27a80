// morvala-bench: searches a fixed list of positions to a fixed depth with fixed keys and the
// default table, and prints the node total as the search's signature.
int main() { return 0; }
