// Linked with every object of one layer and only the layers below it: the program builds
// only while that layer makes no call up the layers outside the tables of upward calls.
int main() {
    return 0;
}
