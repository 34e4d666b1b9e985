// The headless runner and the command line live here.
namespace resort {}
