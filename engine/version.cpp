// The engine layer's library needs at least one object while its topics are added.
namespace engine {
int LayerVersion() { return 1; }
}
