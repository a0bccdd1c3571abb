// SPDX-License-Identifier: Apache-2.0
// Checks a release bundle's CycloneDX SBOM: valid against CycloneDX's own
// strict JSON schema for the CycloneDX version it declares, through
// CycloneDX's own library; every component's SHA-256 that of the bundle
// file it names; every DLL, program and jar the bundle ships listed; and no
// runtime dependency.
// Written for Debian 12's node 18.
// usage: node check_sbom.js NODE_PACKAGES_DIR SBOM BUNDLE_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

const [packages, sbomFile, bundle] = process.argv.slice(2);
if (!bundle) {
  console.error('usage: node check_sbom.js NODE_PACKAGES_DIR SBOM BUNDLE_DIR');
  process.exit(2);
}
const CDX = require(path.join(packages, 'node_modules', '@cyclonedx', 'cyclonedx-library'));
const problems = [];

async function main() {
  const text = fs.readFileSync(sbomFile, 'utf8');
  const sbom = JSON.parse(text);
  // The validator names CycloneDX's versions by their own text, "1.5" and "1.6".
  const version = ['1.5', '1.6'].includes(sbom.specVersion) ? sbom.specVersion : undefined;
  if (version === undefined) {
    problems.push(`specVersion ${sbom.specVersion} is not 1.5 or 1.6`);
  } else {
    const errors = await new CDX.Validation.JsonStrictValidator(version).validate(text);
    if (errors !== null) {
      problems.push(`not valid CycloneDX ${sbom.specVersion}: ${JSON.stringify(errors, null, 1)}`);
    }
  }

  const tools = ((sbom.metadata.tools || {}).components || []);
  if (tools.length === 0) problems.push('the SBOM names no tool that built it');
  const listed = new Set();
  for (const component of sbom.components || []) {
    const file = path.join(bundle, component.name);
    const sha = (component.hashes || []).filter(h => h.alg === 'SHA-256').map(h => h.content);
    if (!fs.existsSync(file)) {
      problems.push(`component ${component.name} is no file of the bundle`);
    } else if (sha.length !== 1 ||
               sha[0] !== crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex')) {
      problems.push(`component ${component.name}: SHA-256 ${sha} is not the file's`);
    }
    listed.add(component.name);
    // What built each binary, and what it imports: for a DLL, Windows' own only.
    const property = name => ((component.properties || []).find(p => p.name === name) || {}).value || '';
    if (/\.(dll|exe)$/.test(component.name)) {
      if (!property('kestrun:compiler')) problems.push(`${component.name} names no compiler`);
      for (const used of property('kestrun:built-with').split(', ')) {
        const [name, version] = used.split(' ');
        if (!tools.some(t => t.name === name && t.version === version)) {
          problems.push(`${component.name} is built with '${used}', which is no tool of the SBOM`);
        }
      }
      const imports = property('kestrun:imports').split(' ').map(i => i.toUpperCase());
      const windows = ['KERNEL32.DLL', 'IPHLPAPI.DLL', 'SHELL32.DLL', 'MSVCRT.DLL'];
      if (component.name.endsWith('.dll') && !imports.every(i => windows.includes(i))) {
        problems.push(`${component.name} imports ${imports}`);
      }
    }
  }
  for (const name of fs.readdirSync(bundle)) {
    if (/\.(dll|exe)$/.test(name) || name === 'kestrun.jar') {
      if (!listed.has(name)) problems.push(`${name} ships but is no component`);
    }
  }

  const refs = [sbom.metadata.component['bom-ref']].concat((sbom.components || []).map(c => c['bom-ref']));
  const dependencies = new Map((sbom.dependencies || []).map(d => [d.ref, d.dependsOn || []]));
  for (const ref of refs) {
    if (!dependencies.has(ref)) problems.push(`${ref} has no dependencies entry`);
    else if (dependencies.get(ref).length !== 0) problems.push(`${ref} depends on ${dependencies.get(ref)}`);
  }
}

main().then(() => {
  for (const p of problems) console.error(`sbom: ${p}`);
  process.exit(problems.length === 0 ? 0 : 1);
}, err => {
  console.error(`sbom: ${err.stack || err}`);
  process.exit(1);
});
