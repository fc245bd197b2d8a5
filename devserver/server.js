'use strict';
// Starts the stand-in service on loopback:
// node server.js --port N [--test-routes] [--release-feed DIR]
const { createDevServer } = require('./lib/app');

function parseArgs(argv) {
  const options = { port: 3917, host: '127.0.0.1', testRoutes: false, releaseFeed: process.env.QUORVANE_RELEASE_FEED || null };
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] === '--port') options.port = Number(argv[++i]);
    else if (argv[i] === '--host') options.host = argv[++i];
    else if (argv[i] === '--test-routes') options.testRoutes = true;
    else if (argv[i] === '--release-feed') options.releaseFeed = argv[++i];
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) {
    throw new Error('--port needs a number from 0 to 65535');
  }
  return options;
}

const options = parseArgs(process.argv.slice(2));
const { server, app } = createDevServer({ testRoutes: options.testRoutes, releaseFeed: options.releaseFeed });
server.listen(options.port, options.host, () => {
  const { port } = server.address();
  // Test harnesses wait for this exact line.
  process.stdout.write(`quorvane-devserver listening on http://${options.host}:${port}\n`);
});
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => app.live.close(() => process.exit(0)));
}
