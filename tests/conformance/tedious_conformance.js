'use strict';
// The conformance table (cases.json) through tedious, a TDS client for
// Node.js. Run by ctest as `node --test`; FONDREST_TESTSERVER names the
// server binary, and NODE_PATH leads to the tedious installed in the build
// tree.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { Connection, Request, TYPES } = require('tedious');

const table = JSON.parse(fs.readFileSync(path.join(__dirname, 'cases.json'), 'utf8'));
// Bounds that only catch a hang.
const kStartTimeoutMs = 60000;
const kConnectTimeoutMs = 60000;

let server;
let port;

function startServer(options) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.env.FONDREST_TESTSERVER, ['--port', '0', ...options], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    const timer = setTimeout(() => reject(new Error('the test server did not start')), kStartTimeoutMs);
    child.on('error', reject);
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const m = /^listening on 127\.0\.0\.1:(\d+)$/.exec(line);
      if (m) {
        clearTimeout(timer);
        resolve({ child, port: Number(m[1]) });
      }
    });
  });
}

// A connection with what the server said to it: messages of class 0 and errors.
function connect(login = {}) {
  const connection = new Connection({
    server: '127.0.0.1',
    authentication: {
      type: 'default',
      options: { userName: login.user ?? 'sa', password: login.password ?? '' },
    },
    options: {
      port,
      database: 'velmora',
      encrypt: false,
      connectTimeout: kConnectTimeoutMs,
      requestTimeout: 0,
    },
  });
  const heard = { infos: [], errors: [] };
  connection.on('infoMessage', (m) => heard.infos.push(m));
  connection.on('errorMessage', (m) => heard.errors.push(m));
  return new Promise((resolve) => {
    connection.connect((err) => resolve({ connection, heard, err }));
  });
}

function close(connection) {
  return new Promise((resolve) => {
    if (connection.closed) {
      resolve();
      return;
    }
    connection.on('end', resolve);
    connection.close();
  });
}

function typeName(metadata) {
  switch (metadata.type.name) {
    case 'IntN':
      return metadata.dataLength === 8 ? 'bigint' : 'int';
    case 'Int':
      return 'int';
    case 'BigInt':
      return 'bigint';
    case 'DecimalN':
    case 'NumericN':
      return `decimal(${metadata.precision},${metadata.scale})`;
    case 'NVarChar':
      return 'nvarchar';
    case 'VarChar':
      return 'varchar';
    default:
      return 'other';
  }
}

// Values as text, as the table has them; tedious gives decimals as numbers.
function cellText(column) {
  if (column.value === null) return null;
  if (typeName(column.metadata).startsWith('decimal')) return column.value.toFixed(column.metadata.scale);
  return String(column.value);
}

function parameterType(type) {
  const decimal = /^decimal\((\d+),(\d+)\)$/.exec(type);
  if (decimal) return [TYPES.Decimal, { precision: Number(decimal[1]), scale: Number(decimal[2]) }];
  if (type === 'int') return [TYPES.Int, {}];
  return [TYPES.NVarChar, {}];
}

function parameterValue(p) {
  if (p.value === null) return null;
  return p.type === 'nvarchar' ? p.value : Number(p.value);
}

// Runs sql (a batch, or with parameters an sp_executesql call); resolves
// with the columns of its first result set, the rows of all, the messages of
// class 0, the row counts of the statements without a result set and the
// error, if any. onStarted runs once the request is sent.
function run(c, sql, parameters = [], onStarted = () => {}) {
  return new Promise((resolve) => {
    const result = { columns: null, rows: [], infos: [], rowCounts: [], error: null };
    let inResult = false;
    const infosBefore = c.heard.infos.length;
    const request = new Request(sql, (err) => {
      result.error = err ?? null;
      result.infos = c.heard.infos.slice(infosBefore).map((m) => m.message);
      resolve(result);
    });
    request.on('columnMetadata', (columns) => {
      if (!result.columns) result.columns = columns.map((m) => [m.colName, typeName(m)]);
      inResult = true;
    });
    const counted = (rowCount) => {
      if (!inResult && rowCount !== undefined) result.rowCounts.push(rowCount);
      inResult = false;
    };
    request.on('done', counted);
    request.on('doneInProc', counted);
    request.on('doneProc', counted);
    request.on('row', (columns) => result.rows.push(columns.map(cellText)));
    for (const p of parameters) {
      const [type, options] = parameterType(p.type);
      request.addParameter(p.name, type, parameterValue(p), options);
    }
    if (parameters.length > 0) c.connection.execSql(request);
    else c.connection.execSqlBatch(request);
    onStarted();
  });
}

function transactionStep(connection, step) {
  return new Promise((resolve, reject) => {
    const done = (err) => (err ? reject(err) : resolve());
    if (step === 'begin') connection.beginTransaction(done);
    else if (step === 'commit') connection.commitTransaction(done);
    else connection.rollbackTransaction(done);
  });
}

async function check(c, kase) {
  if (kase.transaction) {
    await transactionStep(c.connection, 'begin');
    assert.equal(c.connection.inTransaction, true);
  }
  const first = await run(c, kase.sql, kase.parameters ?? [], () => {
    if (kase.cancel) setTimeout(() => c.connection.cancel(), 200);
  });
  if (kase.transaction) {
    await transactionStep(c.connection, kase.transaction);
    assert.equal(c.connection.inTransaction, false);
  }
  if (kase.cancel) assert.equal(first.error?.code, 'ECANCEL', 'the statement was cancelled');
  const last = kase.then ? await run(c, kase.then) : first;
  if (kase.columns) assert.deepEqual(first.columns, kase.columns);
  if (kase.rows) assert.deepEqual(last.rows, kase.rows);
  if (kase.infos) assert.deepEqual(last.infos, kase.infos);
  if (kase.rowCounts) assert.deepEqual(last.rowCounts, kase.rowCounts);
  if (kase.error) {
    assert.ok(first.error, 'an error');
    assert.deepEqual(
      { number: first.error.number, class: first.error.class, state: first.error.state, message: first.error.message },
      kase.error,
    );
  } else if (!kase.cancel) {
    assert.equal(first.error, null);
  }
  if (kase.then) assert.equal(last.error, null);
}

before(async () => {
  server = await startServer(table.serverOptions);
  port = server.port;
});

after(() => {
  server?.child.kill('SIGTERM');
});

for (const kase of table.cases) {
  test(kase.name, async () => {
    const c = await connect(kase.login);
    try {
      if (kase.loginError) {
        assert.ok(c.err, 'the login fails');
        assert.deepEqual(
          c.heard.errors.map((m) => m.number),
          [kase.loginError],
        );
        return;
      }
      assert.ok(!c.err, String(c.err));
      assert.deepEqual(c.heard.errors, [], 'no error at login (the client sends its settings in a batch)');
      await check(c, kase);
    } finally {
      await close(c.connection);
    }
    if (kase.after) {
      const fresh = await connect();
      try {
        const r = await run(fresh, kase.after);
        assert.equal(r.error, null);
        assert.deepEqual(r.rows, kase.afterRows);
      } finally {
        await close(fresh.connection);
      }
    }
  });
}
