// The resource tree has no code of its own; this unit gives the static library a body.
namespace Quorvin { int resourcesLinked = 1; }
