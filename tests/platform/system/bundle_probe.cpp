// A module with one exported function, so that a test can ask where the module was loaded from.
extern "C" __attribute__((visibility("default"))) int veltoBundleProbe()
{
    return 1;
}
