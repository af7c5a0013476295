// The program each core layer is linked into, whole, with only the layers below it: it links
// only while no layer reaches upwards. It is never run.
int main() { return 0; }
