// The live page: it opens with the server's recent ticks from its history,
// then every tick comes whole on the stream; the graphs keep the last few
// minutes, on an axis of clock time.
"use strict";

const keptSeconds = 300;
const state = {
	cpusShown: false,
	ticks: 0,
	cpuCharts: [],
	history: new Map(), // team id to [{x, y}] of CPU percent
	last: null,
	sortKey: "cpu_percent",
	sortUp: false,
	chosen: null, // team id whose threads are shown
	branches: new Map(), // branch name to its section: {element, chart | table, sortKey, sortUp}
};

Chart.defaults.animation = false;
Chart.defaults.font.size = 11;

function clockText(seconds) {
	return new Date(seconds * 1000).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false });
}

function seriesChart(canvas, datasets, yMax, yTitle, timeLabels = 4) {
	return new Chart(canvas, {
		type: "line",
		data: { datasets: datasets.map((label) => ({ label, data: [], pointRadius: 0, borderWidth: 1.5,
			borderColor: "#3b6fd1", backgroundColor: "rgba(59, 111, 209, 0.15)", fill: true })) },
		options: {
			responsive: true,
			maintainAspectRatio: false,
			parsing: false,
			plugins: { legend: { display: false } },
			scales: {
				x: { type: "linear", ticks: { maxTicksLimit: timeLabels, maxRotation: 0, callback: (value) => clockText(value) } },
				y: { min: 0, max: yMax, title: { display: !!yTitle, text: yTitle } },
			},
		},
	});
}

function bytesText(bytes) {
	if (bytes === null || bytes === undefined) return "–";
	const units = ["B", "KiB", "MiB", "GiB", "TiB"];
	let unit = 0;
	while (bytes >= 1024 && unit < units.length - 1) { bytes /= 1024; unit++; }
	return (unit === 0 ? bytes.toFixed(0) : bytes.toFixed(1)) + " " + units[unit];
}

function percentText(value) {
	return value === null || value === undefined ? "–" : value.toFixed(1) + "%";
}

function push(chart, index, x, y) {
	const data = chart.data.datasets[index].data;
	if (data.length > 0 && data[data.length - 1].x >= x) return; // the history had it
	data.push({ x, y });
	while (data.length > 0 && data[0].x < x - keptSeconds) data.shift();
}

function setupCPUs(names) {
	if (state.cpusShown) return;
	state.cpusShown = true;
	const grid = document.getElementById("cpus");
	names.forEach((name) => {
		const panel = document.createElement("div");
		panel.className = "panel";
		const title = document.createElement("h3");
		title.append(isolated(name), ", % of that CPU");
		const box = document.createElement("div");
		box.className = "chart";
		const canvas = document.createElement("canvas");
		box.append(canvas);
		panel.append(title, box);
		grid.append(panel);
		state.cpuCharts.push(seriesChart(canvas, [isolatedLabel(name)], 100, undefined, 2));
	});
}

const averageChart = seriesChart(document.getElementById("average"), ["Average"], 100, "% of all CPUs");
const memoryChart = seriesChart(document.getElementById("memory"), ["used"], undefined, "GiB");
const threadChart = new Chart(document.getElementById("threads"), {
	type: "bar",
	data: { labels: [], datasets: [{ label: "CPU %", data: [], backgroundColor: "#3b6fd1" }] },
	options: { responsive: true, maintainAspectRatio: false, indexAxis: "y",
		scales: { x: { min: 0, title: { display: true, text: "% of the machine" } } } },
});

function text(cell, value, number) {
	const td = document.createElement("td");
	td.textContent = value;
	if (number) td.className = "number";
	cell.append(td);
	return td;
}

// A name from the system, its direction isolated: a right-to-left override
// in it turns nothing around it.
function isolated(name) {
	const bdi = document.createElement("bdi");
	bdi.textContent = name;
	return bdi;
}

function nameCell(row, name) {
	const td = text(row, "");
	td.className = "name";
	td.title = name;
	td.append(isolated(name));
	return td;
}

// The same for text drawn on a canvas: first-strong isolate ... pop.
function isolatedLabel(name) {
	return "\u2068" + name + "\u2069";
}

function renderVolumes(volumes) {
	const body = document.querySelector("#volumes tbody");
	body.replaceChildren();
	volumes.forEach((volume) => {
		const row = document.createElement("tr");
		nameCell(row, volume.name);
		text(row, bytesText(volume.used_bytes), true);
		text(row, bytesText(volume.capacity_bytes), true);
		const cell = text(row, "");
		const bar = document.createElement("span");
		bar.className = "bar";
		const fill = document.createElement("span");
		fill.style.width = ((volume.used_ratio || 0) * 100).toFixed(1) + "%";
		bar.append(fill);
		cell.append(bar, " " + percentText(volume.used_ratio === null ? null : volume.used_ratio * 100));
		body.append(row);
	});
}

function sparkline(canvas, points) {
	const chart = new Chart(canvas, {
		type: "line",
		data: { datasets: [{ data: points, pointRadius: 0, borderWidth: 1, borderColor: "#3b6fd1", fill: false }] },
		options: { responsive: false, parsing: false, events: [],
			plugins: { legend: { display: false }, tooltip: { enabled: false } },
			scales: { x: { type: "linear", display: false }, y: { display: false, min: 0 } } },
	});
	return chart;
}

let sparkCharts = [];

function renderTeams() {
	const tick = state.last;
	const key = state.sortKey;
	const teams = tick.busiest.slice().sort((a, b) => {
		const left = a[key], right = b[key];
		const order = typeof left === "string" ? left.localeCompare(right) : (left ?? -1) - (right ?? -1);
		return state.sortUp ? order : -order;
	});
	sparkCharts.forEach((chart) => chart.destroy());
	sparkCharts = [];
	const body = document.querySelector("#teams tbody");
	body.replaceChildren();
	teams.forEach((team) => {
		const row = document.createElement("tr");
		row.dataset.team = team.id;
		if (team.id === state.chosen) row.className = "chosen";
		text(row, String(team.id), true);
		nameCell(row, team.name);
		text(row, percentText(team.cpu_percent), true);
		const spark = text(row, "");
		spark.className = "spark narrow-hidden";
		const canvas = document.createElement("canvas");
		canvas.width = 120;
		canvas.height = 24;
		spark.append(canvas);
		text(row, bytesText(team.memory_bytes), true);
		text(row, team.threads === null ? "–" : String(team.threads), true).classList.add("narrow-hidden");
		row.addEventListener("click", () => { state.chosen = team.id; renderTeams(); renderThreads(); });
		body.append(row);
		sparkCharts.push(sparkline(canvas, state.history.get(team.id) || []));
	});
	document.querySelectorAll("#teams th").forEach((th) => {
		th.classList.toggle("sorted", th.dataset.key === key);
		th.classList.toggle("up", th.dataset.key === key && state.sortUp);
	});
}

function renderThreads() {
	const team = state.last && state.last.busiest.find((t) => t.id === state.chosen);
	const title = document.getElementById("threads-title");
	if (!team) {
		title.textContent = state.chosen === null ? "Threads: click a team" : "Threads: team " + state.chosen + " is no longer among the busiest";
		threadChart.data.labels = [];
		threadChart.data.datasets[0].data = [];
	} else {
		title.replaceChildren("Threads of ", isolated(team.name), " (" + team.id + ")");
		const threads = team.thread_list.slice().sort((a, b) => (b.cpu_percent ?? -1) - (a.cpu_percent ?? -1)).slice(0, 30);
		threadChart.data.labels = threads.map((t) => isolatedLabel(t.name) + " (" + t.id + ")");
		threadChart.data.datasets[0].data = threads.map((t) => t.cpu_percent ?? 0);
	}
	threadChart.update();
}

// The other add-ons' branches, by one rule that names none of them: a
// branch whose leaves lie right below it is a chart of those leaves over
// time (the load averages); one with folders is a table, a row per folder
// and a column per leaf name (a disk, an interface, a group), sortable.
function leafText(leaf) {
	if (leaf.percent !== null) return percentText(leaf.percent);
	if (leaf.value === null) return "–";
	const rate = leaf.per_second ? "/s" : "";
	if (leaf.bytes) return bytesText(leaf.value) + rate;
	return (Number.isInteger(leaf.value) ? String(leaf.value) : leaf.value.toFixed(2)) + rate;
}

function leafNumber(leaf) {
	return leaf.percent !== null ? leaf.percent : leaf.value;
}

function branchSection(name, flat) {
	let section = state.branches.get(name);
	if (section && section.flat === flat) return section;
	if (section) section.element.remove();
	const element = document.createElement("section");
	element.className = "branch";
	element.dataset.branch = name;
	const title = document.createElement("h2");
	title.append(isolated(name));
	element.append(title);
	section = { element, flat, sortKey: null, sortUp: false };
	if (flat) {
		const panel = document.createElement("div");
		panel.className = "panel wide";
		const box = document.createElement("div");
		box.className = "chart";
		const canvas = document.createElement("canvas");
		box.append(canvas);
		panel.append(box);
		element.append(panel);
		section.chart = new Chart(canvas, {
			type: "line",
			data: { datasets: [] },
			options: { responsive: true, maintainAspectRatio: false, parsing: false,
				scales: { x: { type: "linear", ticks: { maxTicksLimit: 6, maxRotation: 0, callback: (value) => clockText(value) } },
					y: { min: 0 } } },
		});
	} else {
		// A table of many columns scrolls within its box, never the page.
		const box = document.createElement("div");
		box.className = "scroll";
		section.table = document.createElement("table");
		box.append(section.table);
		element.append(box);
	}
	document.getElementById("branches").append(element);
	state.branches.set(name, section);
	return section;
}

const lineColors = ["#3b6fd1", "#d1693b", "#3ba55c", "#9b3bd1", "#c9a227", "#d13b7a"];

function renderBranchChart(section, leaves, x) {
	const chart = section.chart;
	leaves.forEach((leaf) => {
		let dataset = chart.data.datasets.find((d) => d.name === leaf.name);
		if (!dataset) {
			const color = lineColors[chart.data.datasets.length % lineColors.length];
			dataset = { name: leaf.name, label: isolatedLabel(leaf.name), data: [], pointRadius: 0,
				borderWidth: 1.5, borderColor: color, backgroundColor: color };
			chart.data.datasets.push(dataset);
		}
		const y = leafNumber(leaf);
		if (y !== null) {
			dataset.data.push({ x, y });
			while (dataset.data.length > 0 && dataset.data[0].x < x - keptSeconds) dataset.data.shift();
		}
	});
	chart.update();
}

function renderBranchTable(section, leaves) {
	const columns = [];
	const rows = new Map(); // path to {leaf name: leaf}
	leaves.forEach((leaf) => {
		if (!columns.includes(leaf.name)) columns.push(leaf.name);
		if (!rows.has(leaf.path)) rows.set(leaf.path, {});
		rows.get(leaf.path)[leaf.name] = leaf;
	});
	let paths = [...rows.keys()];
	const key = section.sortKey;
	if (key !== null) {
		paths.sort((a, b) => {
			const left = rows.get(a)[key], right = rows.get(b)[key];
			const order = (left ? leafNumber(left) ?? -1 : -1) - (right ? leafNumber(right) ?? -1 : -1);
			return section.sortUp ? order : -order;
		});
	}
	const head = document.createElement("thead");
	const headRow = document.createElement("tr");
	headRow.append(document.createElement("th"));
	columns.forEach((name) => {
		const th = document.createElement("th");
		th.className = "number";
		th.append(isolated(name));
		th.classList.toggle("sorted", name === key);
		th.classList.toggle("up", name === key && section.sortUp);
		th.addEventListener("click", () => {
			if (section.sortKey === name) section.sortUp = !section.sortUp;
			else { section.sortKey = name; section.sortUp = false; }
			renderBranchTable(section, leaves);
		});
		headRow.append(th);
	});
	head.append(headRow);
	const body = document.createElement("tbody");
	paths.forEach((path) => {
		const row = document.createElement("tr");
		nameCell(row, path);
		columns.forEach((name) => {
			const leaf = rows.get(path)[name];
			text(row, leaf ? leafText(leaf) : "", true);
		});
		body.append(row);
	});
	section.table.replaceChildren(head, body);
}

function renderBranches(leaves, x) {
	const byBranch = new Map();
	(leaves || []).forEach((leaf) => {
		if (!byBranch.has(leaf.branch)) byBranch.set(leaf.branch, []);
		byBranch.get(leaf.branch).push(leaf);
	});
	for (const [name, section] of state.branches) {
		if (!byBranch.has(name)) { section.element.remove(); state.branches.delete(name); }
	}
	for (const [name, branchLeaves] of byBranch) {
		const section = branchSection(name, branchLeaves.every((leaf) => leaf.path === ""));
		if (section.flat) renderBranchChart(section, branchLeaves, x);
		else renderBranchTable(section, branchLeaves);
	}
}

document.querySelectorAll("#teams th[data-key]").forEach((th) => {
	th.addEventListener("click", () => {
		if (state.sortKey === th.dataset.key) state.sortUp = !state.sortUp;
		else { state.sortKey = th.dataset.key; state.sortUp = th.dataset.key === "name"; }
		if (state.last) renderTeams();
	});
});

function onTick(tick) {
	const x = Date.parse(tick.time) / 1000;
	setupCPUs(tick.cpus.map((cpu) => cpu.name));
	tick.cpus.forEach((cpu, i) => {
		if (i < state.cpuCharts.length && cpu.percent !== null) push(state.cpuCharts[i], 0, x, cpu.percent);
	});
	if (tick.average !== null) push(averageChart, 0, x, tick.average);
	if (tick.memory.used_bytes !== null) push(memoryChart, 0, x, tick.memory.used_bytes / 2 ** 30);
	[...state.cpuCharts, averageChart, memoryChart].forEach((chart) => chart.update());

	const shown = new Set(tick.busiest.map((t) => t.id));
	tick.busiest.forEach((team) => {
		const points = state.history.get(team.id) || [];
		const last = points.length > 0 ? points[points.length - 1].x : -Infinity;
		if (team.cpu_percent !== null && x > last) points.push({ x, y: team.cpu_percent });
		while (points.length > 0 && points[0].x < x - keptSeconds) points.shift();
		state.history.set(team.id, points);
	});
	for (const id of state.history.keys()) if (!shown.has(id)) state.history.delete(id);

	state.last = tick;
	state.ticks++;
	renderVolumes(tick.volumes);
	renderBranches(tick.branches, x);
	renderTeams();
	renderThreads();
	const status = document.getElementById("status");
	status.className = "";
	status.textContent = clockText(x) + " · every " + tick.interval.toFixed(1) + " s · " + (tick.teams ?? "?") + " teams, " + (tick.threads ?? "?") + " threads · memory " + bytesText(tick.memory.used_bytes) + " of " + bytesText(tick.memory.total_bytes);
	document.getElementById("memory-title").textContent = "Memory used, GiB of " + bytesText(tick.memory.total_bytes);
	document.body.dataset.ticks = String(state.ticks);
}

// The last minutes from the server's history, before the stream's ticks.
function onHistory(history) {
	const cpus = [];
	history.series.forEach((series) => {
		const points = series.points.map(([x, y]) => ({ x, y }));
		const path = series.path.split("/").slice(1);
		if (path[0] === "Total" && path[1] === "CPU Usage" && path[2] !== "Average") cpus.push({ name: path[2], points });
		else if (series.path === "/Total/CPU Usage/Average") averageChart.data.datasets[0].data = points;
		else if (series.path === "/Total/Memory Usage") memoryChart.data.datasets[0].data = points.map((p) => ({ x: p.x, y: p.y / 2 ** 30 }));
		else if (path[0] === "Teams") state.history.set(Number(path[1]), points);
	});
	if (cpus.length > 0) {
		setupCPUs(cpus.map((cpu) => cpu.name));
		cpus.forEach((cpu, i) => { if (i < state.cpuCharts.length) state.cpuCharts[i].data.datasets[0].data = cpu.points; });
	}
	[...state.cpuCharts, averageChart, memoryChart].forEach((chart) => chart.update());
	document.body.dataset.history = String(history.series.length);
}

function openStream() {
	const stream = new EventSource("/api/stream");
	stream.addEventListener("tick", (event) => onTick(JSON.parse(event.data)));
	stream.onerror = () => {
		const status = document.getElementById("status");
		status.className = "stale";
		status.textContent = "stream lost; reconnecting…";
	};
}

const historyPaths = ["/Total/CPU Usage/*", "/Total/Memory Usage", "/Teams/*/CPU Usage"];
fetch("/api/history?" + historyPaths.map((path) => "path=" + encodeURIComponent(path)).join("&") + "&from=-" + keptSeconds)
	.then((answer) => (answer.ok ? answer.json() : null))
	.then((history) => { if (history) onHistory(history); })
	.catch(() => {})
	.finally(openStream);
