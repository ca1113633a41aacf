// The studio's page: it shows the state the program sends and forwards what a person does,
// as the program's verbs. Nothing of the object's behaviour is worked out here.
"use strict";

(function () {
  const ROLLOUTS = ["Shapes", "Path", "Distribution", "Transform", "Modulation", "About"];
  const TICKS_PER_SECOND = 4800;
  const token = new URLSearchParams(location.search).get("token") || "";

  const $ = (id) => document.getElementById(id);
  const canvas = $("canvas");
  const ctx = canvas.getContext("2d");

  // What the page knows: the last state and view documents, the program's info, the view.
  const page = {
    state: null,
    info: { frameRate: 30 },
    viewDoc: null,
    view: { view: "top", width: 800, height: 600, yaw: 45, pitch: 30, zoom: 1, panX: 0, panY: 0 },
    creating: false,
    playing: null,
    openRollouts: {},   // the person's choice of open and closed rollouts, by title word
    hover: null,
    answers: 0,         // the answers to actions so far: a state read meanwhile may be older
  };

  // ---- The program's API -------------------------------------------------------------------

  class ApiError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  async function request(method, path, body) {
    const options = { method, headers: { "X-Tressor-Token": token } };
    if (body !== undefined) {
      options.headers["Content-Type"] = "application/json";
      options.body = JSON.stringify(body);
    }
    const response = await fetch(path, options);
    const type = response.headers.get("Content-Type") || "";
    const text = await response.text();
    let answer = text;
    if (type.includes("json")) {
      try {
        answer = parseInOrder(text);
      } catch (e) {
        answer = null;
      }
    }
    if (!response.ok) {
      const message = answer && answer.error ? answer.error : `${response.status} ${response.statusText}`;
      throw new ApiError(response.status, message);
    }
    return answer;
  }

  // JSON with the order of its keys kept where they are numbers too: a rollout's controls,
  // keyed by ID, come in the order of its dialog template, which a plain object would give up
  // for the order of the numbers. Such keys read as "#ID".
  function parseInOrder(text) {
    return JSON.parse(text.replace(/([{,]\s*)"(\d+)"(?=\s*:)/g, '$1"#$2"'));
  }

  function controlNumber(key) {
    return Number(String(key).replace(/^#/, ""));
  }

  function viewQuery(extra) {
    const fields = Object.assign({}, page.view, extra || {});
    return new URLSearchParams(Object.entries(fields).map(([k, v]) => [k, String(v)])).toString();
  }

  function viewBody(extra) {
    return Object.assign({}, page.view, extra || {});
  }

  // Every action goes through here: the answer's state is shown, a refused action is said.
  async function act(what, path, body) {
    try {
      const answer = await request("POST", path, body);
      const state = answer && answer.state ? answer.state : answer;
      ++page.answers;
      if (state && state.rollouts) showState(state);
      say("");
      refreshView();
      return answer;
    } catch (e) {
      say(`${what}: ${e.message}`, true);
      return null;
    }
  }

  function doVerb(verb) {
    return act(verb.do, "/api/do", verb);
  }

  function say(text, error) {
    const status = $("status");
    status.textContent = text;
    status.classList.toggle("error", !!error);
  }

  // ---- Refreshing from the program ---------------------------------------------------------

  let stateBusy = false, stateAgain = false;
  async function refreshState() {
    if (stateBusy) { stateAgain = true; return; }
    stateBusy = true;
    try {
      const answers = page.answers;
      const state = await request("GET", "/api/state");
      if (answers === page.answers) {
        showState(state);
      } else {
        // An older state is not shown, but its message boxes are: each is told only once.
        showMessages(state.messages || []);
        stateAgain = true;
      }
    } catch (e) {
      say(`State: ${e.message}`, true);
    } finally {
      stateBusy = false;
      if (stateAgain) { stateAgain = false; refreshState(); }
    }
  }

  let viewBusy = false, viewAgain = false;
  async function refreshView() {
    if (viewBusy) { viewAgain = true; return; }
    viewBusy = true;
    try {
      sizeCanvas();
      page.viewDoc = await request("GET", "/api/view?" + viewQuery());
      drawView();
    } catch (e) {
      say(`View: ${e.message}`, true);
    } finally {
      viewBusy = false;
      if (viewAgain) { viewAgain = false; refreshView(); }
    }
  }

  function listenForChanges() {
    if (typeof EventSource === "undefined") return;
    const events = new EventSource("/api/events?token=" + encodeURIComponent(token));
    events.onmessage = () => { refreshState(); refreshView(); };
    events.addEventListener("change", (e) => {
      refreshState();
      refreshView();
      // Another page opened a scene.
      try {
        if (JSON.parse(e.data).cause === "load") refreshInfo().catch(() => {});
      } catch (err) {
        // An event without its data still tells a change.
      }
    });
  }

  // ---- The state on the page ---------------------------------------------------------------

  function showState(state) {
    page.state = state;
    showToolbar(state);
    showOutline(state);
    showPanel(state);
    showViewInfo();
    updateCanvasMode();
    showMessages(state.messages || []);
  }

  function showToolbar(state) {
    const undo = state.undo || [], redo = state.redo || [];
    setStep($("undo"), "Undo", undo[undo.length - 1]);
    setStep($("redo"), "Redo", redo[redo.length - 1]);
    const frame = ticksToFrame(state.time || 0);
    const slider = $("time");
    if (frame > Number(slider.max)) slider.max = String(Math.ceil(frame));
    // The slider a person holds shows where it is held.
    if (!slider.dataset.held) {
      slider.value = String(frame);
      $("frame").textContent = formatFrame(frame);
    }
    const anySelected = (state.nodes || []).some((n) => n.selected);
    $("delete").disabled = !anySelected;
  }

  function setStep(button, word, step) {
    button.disabled = step === undefined;
    button.textContent = step === undefined ? word : `${word} ${step}`;
  }

  function ticksToFrame(ticks) {
    return ticks * (page.info.frameRate || 30) / TICKS_PER_SECOND;
  }

  function formatFrame(frame) {
    return Number.isInteger(frame) ? String(frame) : frame.toFixed(2);
  }

  function showOutline(state) {
    const list = $("outline");
    const nodes = state.nodes || [];
    const items = list.children;
    while (items.length > nodes.length) list.lastChild.remove();
    nodes.forEach((node, i) => {
      let li = items[i];
      if (!li) {
        li = document.createElement("li");
        li.setAttribute("role", "option");
        li.addEventListener("click", () => chooseInOutline(li.dataset.name));
        list.appendChild(li);
      }
      li.dataset.name = node.name;
      li.id = "outline-" + i;
      li.textContent = node.parent ? `  ${node.name}` : node.name;
      li.setAttribute("aria-selected", node.selected ? "true" : "false");
    });
    const active = [...items].findIndex((li) => li.classList.contains("active"));
    const selected = nodes.findIndex((n) => n.selected);
    const shown = state.pickMode > 0 && active >= 0 ? active : selected;
    if (!(state.pickMode > 0)) for (const li of items) li.classList.remove("active");
    if (shown >= 0) list.setAttribute("aria-activedescendant", "outline-" + shown);
    else list.removeAttribute("aria-activedescendant");
  }

  // A list box moved by the arrow keys: `choose(index)` carries out the choice.
  function listKeys(list, choose) {
    list.addEventListener("keydown", (e) => {
      const count = list.children.length;
      if (count === 0 || !["ArrowUp", "ArrowDown", "Home", "End"].includes(e.key)) return;
      e.preventDefault();
      e.stopPropagation();
      let at = [...list.children].findIndex((li) => li.getAttribute("aria-selected") === "true");
      if (e.key === "ArrowUp") at = Math.max(0, at - 1);
      else if (e.key === "ArrowDown") at = Math.min(count - 1, at + 1);
      else if (e.key === "Home") at = 0;
      else at = count - 1;
      choose(at);
    });
  }
  // In a pick mode the arrow keys only move among the nodes, and Enter picks the one reached;
  // otherwise they select.
  $("outline").addEventListener("keydown", (e) => {
    const list = $("outline");
    const items = [...list.children];
    if (items.length === 0) return;
    const picking = page.state && page.state.pickMode > 0;
    let at = items.findIndex((li) => li.classList.contains("active"));
    if (at < 0) at = items.findIndex((li) => li.getAttribute("aria-selected") === "true");
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      if (at >= 0) chooseInOutline(items[at].dataset.name);
      return;
    }
    const to = { ArrowUp: Math.max(0, at - 1), ArrowDown: Math.min(items.length - 1, at + 1), Home: 0,
      End: items.length - 1 }[e.key];
    if (to === undefined) return;
    e.preventDefault();
    e.stopPropagation();
    items.forEach((li, i) => li.classList.toggle("active", i === to));
    list.setAttribute("aria-activedescendant", items[to].id);
    if (!picking) chooseInOutline(items[to].dataset.name);
  });

  // A node chosen in the outline is selected or, in a pick mode, picked as a click on it in
  // the viewport picks it: the keyboard's way to pick.
  function chooseInOutline(node) {
    if (page.state && page.state.pickMode > 0) doVerb({ do: "pick", node });
    else doVerb({ do: "select", node });
  }

  // ---- The command panel -------------------------------------------------------------------

  const panelEl = $("panel");
  const rolloutEls = {};  // title word -> {section, body, signature, controls: id -> updater}

  function showPanel(state) {
    const rollouts = state.rollouts || {};
    const words = ROLLOUTS.filter((w) => rollouts[w]);
    for (const w of Object.keys(rollouts)) if (!words.includes(w)) words.push(w);
    for (const w of Object.keys(rolloutEls)) {
      if (!rollouts[w]) {
        rolloutEls[w].section.remove();
        delete rolloutEls[w];
      }
    }
    let empty = panelEl.querySelector(".empty");
    if (words.length === 0) {
      if (!empty) {
        empty = document.createElement("p");
        empty.className = "empty";
        empty.textContent = "Select a Tressor, or create one, to see its rollouts.";
        panelEl.appendChild(empty);
      }
    } else if (empty) {
      empty.remove();
    }
    for (const w of words) {
      const r = rollouts[w];
      // The same controls keep their elements (and the focus) whatever order they come in.
      const signature = Object.entries(r.controls || {}).map(([id, c]) => id + c.kind).sort().join(",");
      let el = rolloutEls[w];
      if (el && el.signature !== signature) {
        el.section.remove();
        el = undefined;
      }
      if (!el) el = rolloutEls[w] = makeRollout(w, r, signature);
      panelEl.appendChild(el.section);  // keeps the host's order
      el.section.hidden = !r.visible;
      const open = w in page.openRollouts ? page.openRollouts[w] : r.open;
      el.title.setAttribute("aria-expanded", open ? "true" : "false");
      el.body.hidden = !open;
      for (const [id, c] of Object.entries(r.controls || {})) {
        const update = el.controls[id];
        if (update) update(c);
      }
    }
  }

  function makeRollout(word, rollout, signature) {
    const section = document.createElement("section");
    section.className = "rollout";
    section.setAttribute("role", "region");
    const heading = document.createElement("h2");
    const title = document.createElement("button");
    title.type = "button";
    title.className = "rollout-title";
    title.id = `rollout-${word}`;
    // The sign of an open or closed rollout is no part of its name.
    const sign = document.createElement("span");
    sign.className = "sign";
    sign.setAttribute("aria-hidden", "true");
    title.append(sign, word);
    title.setAttribute("aria-controls", `rollout-${word}-body`);
    heading.appendChild(title);
    section.setAttribute("aria-labelledby", title.id);
    const body = document.createElement("div");
    body.className = "rollout-body";
    body.id = `rollout-${word}-body`;
    section.append(heading, body);
    title.addEventListener("click", () => {
      const open = title.getAttribute("aria-expanded") !== "true";
      page.openRollouts[word] = open;
      title.setAttribute("aria-expanded", open ? "true" : "false");
      body.hidden = !open;
    });

    const controls = {};
    const entries = Object.entries(rollout.controls || {});
    for (let i = 0; i < entries.length; ++i) {
      const [id, c] = entries[i];
      const next = entries[i + 1];
      // An edit field followed by its spinner is one spinner to a person.
      if (c.kind === "custedit" && next && next[1].kind === "spinner") {
        const made = makeSpinner(word, controlNumber(id), controlNumber(next[0]), c);
        body.appendChild(made.element);
        controls[id] = made.updateEdit;
        controls[next[0]] = made.updateSpinner;
        ++i;
        continue;
      }
      const made = makeControl(word, controlNumber(id), c);
      if (!made) continue;
      body.appendChild(made.element);
      controls[id] = made.update;
    }
    return { section, title, body, signature, controls };
  }

  function controlId(word, id) {
    return `c-${word}-${id}`;
  }

  function showCommon(element, c) {
    element.hidden = !c.visible;
  }

  function makeControl(word, id, c) {
    switch (c.kind) {
      case "custbutton":
      case "button": return makeButton(word, id, c);
      case "checkbox": return makeCheckBox(word, id, c);
      case "combobox": return makeCombo(word, id, c);
      case "listview": return makeListView(word, id, c);
      case "static": return makeStatic(word, id, c);
      case "spinner": return makeLoneSpinner(word, id, c);
      default: return makeText(word, id, c);
    }
  }

  const checkTypeButtons = new Set();

  function makeButton(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control button";
    const button = document.createElement("button");
    button.type = "button";
    button.id = controlId(word, id);
    button.dataset.control = String(id);
    wrap.appendChild(button);
    // A button that has shown itself pressed is a check-type button: it says so from then on.
    const key = `${word}-${id}`;
    button.addEventListener("click", () => doVerb({ do: "button", rollout: word, control: id }));
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        button.textContent = s.text !== undefined && s.text !== "" ? s.text : s.caption;
        button.setAttribute("aria-label", s.caption || button.textContent);
        button.disabled = !s.enabled;
        if (s.checked) checkTypeButtons.add(key);
        button.classList.toggle("pressed", !!s.checked);
        if (checkTypeButtons.has(key)) button.setAttribute("aria-pressed", s.checked ? "true" : "false");
        else button.removeAttribute("aria-pressed");
      },
    };
  }

  function makeCheckBox(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control checkbox half";
    const label = document.createElement("label");
    const box = document.createElement("input");
    box.type = "checkbox";
    box.id = controlId(word, id);
    const text = document.createElement("span");
    label.append(box, text);
    wrap.appendChild(label);
    box.addEventListener("change", () => doVerb({ do: "check", rollout: word, control: id, value: box.checked }));
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        text.textContent = s.text !== undefined && s.text !== "" ? s.text : s.caption;
        box.setAttribute("aria-label", s.caption || text.textContent);
        box.checked = !!s.checked;
        box.disabled = !s.enabled;
        label.classList.toggle("dim", !s.enabled);
      },
    };
  }

  function makeCombo(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control combobox wide";
    const label = document.createElement("label");
    const select = document.createElement("select");
    select.id = controlId(word, id);
    label.htmlFor = select.id;
    wrap.append(label, select);
    select.addEventListener("change", () =>
      doVerb({ do: "combo", rollout: word, control: id, index: select.selectedIndex }));
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        label.textContent = s.caption;
        select.setAttribute("aria-label", s.caption);
        const items = s.items || [];
        if ([...select.options].map((o) => o.text).join("\n") !== items.join("\n")) {
          select.replaceChildren(...items.map((t) => new Option(t)));
        }
        select.selectedIndex = s.selected === undefined ? -1 : s.selected;
        select.disabled = !s.enabled;
        label.classList.toggle("dim", !s.enabled);
      },
    };
  }

  function makeListView(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control listview-wrap wide";
    const list = document.createElement("ul");
    list.className = "listview";
    list.id = controlId(word, id);
    list.setAttribute("role", "listbox");
    list.tabIndex = 0;
    wrap.appendChild(list);
    const choose = (i) => doVerb({ do: "listSelect", item: i });
    listKeys(list, choose);
    list.addEventListener("click", (e) => {
      const li = e.target.closest("li");
      choose(li ? Number(li.dataset.index) : -1);
    });
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        list.setAttribute("aria-label", s.caption);
        list.setAttribute("aria-disabled", s.enabled ? "false" : "true");
        const items = s.items || [];
        while (list.children.length > items.length) list.lastChild.remove();
        items.forEach((text, i) => {
          let li = list.children[i];
          if (!li) {
            li = document.createElement("li");
            li.setAttribute("role", "option");
            li.dataset.index = String(i);
            li.id = `${list.id}-item-${i}`;
            list.appendChild(li);
          }
          li.textContent = text;
          // The host marks a disabled source in its entry's text.
          li.classList.toggle("disabled-entry", text.startsWith("(disabled)"));
          li.setAttribute("aria-selected", i === s.selected ? "true" : "false");
        });
        if (s.selected >= 0 && s.selected < items.length) {
          list.setAttribute("aria-activedescendant", `${list.id}-item-${s.selected}`);
          list.children[s.selected].scrollIntoView({ block: "nearest" });
        } else {
          list.removeAttribute("aria-activedescendant");
        }
      },
    };
  }

  function makeStatic(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control static wide";
    wrap.id = controlId(word, id);
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        wrap.textContent = s.text !== undefined ? s.text : s.caption;
        if (s.caption) wrap.setAttribute("aria-label", s.caption);
        wrap.classList.toggle("dim", !s.enabled);
      },
    };
  }

  function makeText(word, id, c) {
    const wrap = document.createElement("div");
    wrap.className = "control text wide";
    const label = document.createElement("label");
    const field = document.createElement("input");
    field.type = "text";
    field.readOnly = true;
    field.id = controlId(word, id);
    label.htmlFor = field.id;
    wrap.append(label, field);
    return {
      element: wrap,
      update(s) {
        showCommon(wrap, s);
        label.textContent = s.caption;
        field.setAttribute("aria-label", s.caption);
        field.value = s.text !== undefined ? s.text : s.value !== undefined ? String(s.value) : "";
        field.disabled = !s.enabled;
      },
    };
  }

  function makeLoneSpinner(word, id, c) {
    const made = makeSpinner(word, id, id, c);
    made.updateEdit(c);
    return { element: made.element, update: (s) => { made.updateEdit(s); made.updateSpinner(s); } };
  }

  // A spinner: its edit field takes a typed value (Enter or leaving the field commits it),
  // the arrow keys step it, and a vertical drag on its arrows changes it as it goes, as one
  // undo step.
  function makeSpinner(word, editId, spinId, c) {
    const wrap = document.createElement("div");
    wrap.className = "control spinner wide";
    const label = document.createElement("label");
    const spin = document.createElement("span");
    spin.className = "spin";
    const field = document.createElement("input");
    field.type = "text";
    field.inputMode = "decimal";
    field.id = controlId(word, editId);
    field.setAttribute("role", "spinbutton");
    field.dataset.spinner = String(spinId);
    label.htmlFor = field.id;
    const handle = document.createElement("span");
    handle.className = "handle";
    handle.setAttribute("aria-hidden", "true");
    spin.append(field, handle);
    wrap.append(label, spin);

    let value = 0, shown = "", enabled = true, editing = false, dragging = false;

    function show() {
      if (!editing && !dragging) field.value = shown;
      field.setAttribute("aria-valuenow", String(value));
      field.setAttribute("aria-valuetext", field.value);
    }
    function commit(v) {
      return doVerb({ do: "spinner", rollout: word, control: spinId, value: v });
    }
    function commitTyped() {
      if (!editing) return;
      editing = false;
      const v = Number(field.value.trim());
      if (field.value.trim() === "" || !Number.isFinite(v)) { show(); return; }
      if (v === value) { show(); return; }
      commit(v);
    }
    field.addEventListener("input", () => { editing = true; });
    field.addEventListener("keydown", (e) => {
      if (e.key === "Enter") { e.preventDefault(); commitTyped(); field.select(); }
      else if (e.key === "Escape") { e.stopPropagation(); editing = false; show(); }
      else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
        e.preventDefault();
        editing = false;
        const step = dragStep(value) * (e.shiftKey ? 10 : 1) * 10;
        commit(roundTo(value + (e.key === "ArrowUp" ? step : -step), step));
      }
    });
    field.addEventListener("blur", commitTyped);

    // The drag follows the pointer over the whole page, so that the rollouts' redrawing
    // under it cannot lose it.
    handle.addEventListener("pointerdown", (e) => {
      if (!enabled || e.button !== 0 || dragging) return;
      e.preventDefault();
      dragging = true;
      const startY = e.clientY, start = value, step = dragStep(start);
      const drag = new SpinnerDrag(word, spinId, value);
      const move = (m) => {
        if (m.pointerId !== e.pointerId) return;
        const v = roundTo(start + (startY - m.clientY) * step, step);
        field.value = formatValue(v);
        drag.to(v);
      };
      const up = (u) => {
        if (u.pointerId !== e.pointerId) return;
        document.removeEventListener("pointermove", move, true);
        document.removeEventListener("pointerup", up, true);
        document.removeEventListener("pointercancel", up, true);
        drag.end().finally(() => { dragging = false; show(); });
      };
      document.addEventListener("pointermove", move, true);
      document.addEventListener("pointerup", up, true);
      document.addEventListener("pointercancel", up, true);
    });

    return {
      element: wrap,
      updateEdit(s) {
        showCommon(wrap, s);
        label.textContent = s.caption;
        field.setAttribute("aria-label", s.caption);
        if (s.text !== undefined) shown = s.text;
        enabled = s.enabled;
        field.disabled = !s.enabled;
        spin.classList.toggle("disabled", !s.enabled);
        label.classList.toggle("dim", !s.enabled);
        show();
      },
      updateSpinner(s) {
        if (s.value !== undefined && s.value !== null) value = s.value;
        if (!s.enabled) { enabled = false; field.disabled = true; spin.classList.add("disabled"); }
        if (!s.visible) wrap.hidden = true;
        show();
      },
    };
  }

  // The value a pixel of drag moves: a hundredth of the value's size, at least 0.01.
  function dragStep(v) {
    const size = Math.abs(v);
    if (size < 1) return 0.01;
    return Math.pow(10, Math.floor(Math.log10(size)) - 2);
  }

  function roundTo(v, step) {
    const digits = Math.max(0, -Math.floor(Math.log10(step)));
    return Number(v.toFixed(digits));
  }

  function formatValue(v) {
    return Number.isInteger(v) ? v.toFixed(1) : String(v);
  }

  // A drag of a spinner: the program is told where it begins, each value on the way (the
  // object rebuilds as it goes) and where it ends, which makes one undo step. Values sent
  // while an answer is awaited are folded into the newest.
  class SpinnerDrag {
    constructor(rollout, control, start) {
      this.body = { rollout, control };
      this.value = start;
      this.sent = start;
      this.busy = request("POST", "/api/spinnerdrag", Object.assign({ phase: "begin" }, this.body))
        .then(() => { this.live = true; })
        .catch((e) => { this.live = false; say(`Spinner: ${e.message}`, true); });
    }
    to(v) {
      this.value = v;
      if (this.pending) return;
      this.pending = this.busy.then(async () => {
        this.pending = null;
        if (!this.live || this.value === this.sent) return;
        this.sent = this.value;
        const answer = await request("POST", "/api/spinnerdrag",
          Object.assign({ phase: "move", value: this.sent }, this.body)).catch((e) => { say(e.message, true); });
        ++page.answers;
        if (answer && answer.state) showState(answer.state);
        refreshView();
      });
      this.busy = this.pending;
    }
    async end() {
      await this.busy;
      if (this.live) await act("Spinner", "/api/spinnerdrag", Object.assign({ phase: "end", value: this.value }, this.body));
    }
  }

  // ---- Message boxes -----------------------------------------------------------------------

  const messageQueue = [];
  function showMessages(messages) {
    messageQueue.push(...messages);
    nextMessage();
  }
  function nextMessage() {
    const dialog = $("message");
    if (dialog.open || messageQueue.length === 0) return;
    const m = messageQueue.shift();
    $("message-title").textContent = m.title;
    $("message-text").textContent = m.text;
    dialog.showModal();
  }
  $("message").addEventListener("close", () => {
    nextMessage();
    if (!$("message").open) canvas.focus();
  });

  // ---- The viewport ------------------------------------------------------------------------

  function sizeCanvas() {
    const box = canvas.getBoundingClientRect();
    const w = Math.max(1, Math.round(box.width)), h = Math.max(1, Math.round(box.height));
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(w * ratio) || canvas.height !== Math.round(h * ratio)) {
      canvas.width = Math.round(w * ratio);
      canvas.height = Math.round(h * ratio);
    }
    page.view.width = w;
    page.view.height = h;
  }

  // The view's matrix takes row vectors: [x y z 1] M = [X Y Z W], on the screen at
  // (X / W, Y / W).
  function projector(doc) {
    const m = doc.matrix && doc.matrix.length === 4 ? doc.matrix : [[1, 0, 0, 0], [0, -1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]];
    return (x, y, z) => {
      const w = x * m[0][3] + y * m[1][3] + z * m[2][3] + m[3][3];
      if (!(w > 1e-9)) return null;
      return [(x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0]) / w,
        (x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1]) / w];
    };
  }

  function cssColor(c, fallback) {
    if (typeof c === "string") return c;
    if (Array.isArray(c) && c.length >= 3) {
      const scale = c.some((v) => v > 1) ? 1 : 255;
      return `rgb(${c.slice(0, 3).map((v) => Math.round(v * scale)).join(" ")})`;
    }
    return fallback;
  }

  // Points as [[x, y, z], ...] or as one flat list of numbers.
  function eachPoint(points, f) {
    if (!points || points.length === 0) return;
    if (Array.isArray(points[0])) {
      for (const p of points) f(p[0], p[1], p[2] || 0);
    } else {
      for (let i = 0; i + 2 < points.length; i += 3) f(points[i], points[i + 1], points[i + 2]);
    }
  }

  function drawView() {
    const doc = page.viewDoc;
    const ratio = window.devicePixelRatio || 1;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, page.view.width, page.view.height);
    if (!doc) return;
    const project = projector(doc);
    ctx.lineJoin = "round";
    for (const node of doc.nodes || []) {
      for (const prim of node.primitives || []) drawPrimitive(prim, node, project);
    }
    if (page.rubber) {
      ctx.strokeStyle = "#fff";
      ctx.setLineDash([4, 3]);
      ctx.beginPath();
      ctx.moveTo(page.rubber[0], page.rubber[1]);
      ctx.lineTo(page.rubber[2], page.rubber[3]);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    ctx.fillStyle = "#ddd";
    ctx.font = "12px system-ui, sans-serif";
    ctx.fillText(viewTitle(page.view.view), 8, 16);
    showViewInfo();
  }

  // The primitives as the host's graphics window draws them: polylines, segment lists (two
  // points a segment), meshes as wires (three points a face) and markers.
  function drawPrimitive(prim, node, project) {
    const color = cssColor(prim.color, node.selected ? "#fff" : "#000");
    const screen = [];
    eachPoint(prim.points, (x, y, z) => screen.push(project(x, y, z)));
    ctx.strokeStyle = color;
    ctx.fillStyle = color;
    ctx.lineWidth = 1;
    ctx.beginPath();
    const line = (a, b) => {
      if (!a || !b) return;
      ctx.moveTo(a[0], a[1]);
      ctx.lineTo(b[0], b[1]);
    };
    switch (prim.kind) {
      case "marker":
        for (const s of screen) if (s) drawMarker(s, prim.marker);
        break;
      case "segments":
        for (let i = 0; i + 1 < screen.length; i += 2) line(screen[i], screen[i + 1]);
        break;
      case "mesh":
        for (let i = 0; i + 2 < screen.length; i += 3) {
          line(screen[i], screen[i + 1]);
          line(screen[i + 1], screen[i + 2]);
          line(screen[i + 2], screen[i]);
        }
        break;
      default:
        if (screen.length === 1 && screen[0]) drawMarker(screen[0], 0);
        for (let i = 0; i + 1 < screen.length; ++i) line(screen[i], screen[i + 1]);
        if (prim.closed && screen.length > 2) line(screen[screen.length - 1], screen[0]);
    }
    ctx.stroke();
  }

  // A marker: a small cross, box or dot by its type.
  function drawMarker(s, type) {
    const [x, y] = s;
    if (type === 1 || type === 5) {
      ctx.moveTo(x - 3, y - 3); ctx.lineTo(x + 3, y + 3);
      ctx.moveTo(x + 3, y - 3); ctx.lineTo(x - 3, y + 3);
    } else if (type === 2 || type === 6) {
      ctx.rect(x - 3, y - 3, 6, 6);
    } else {
      ctx.fillRect(x - 1.5, y - 1.5, 3, 3);
    }
  }

  function viewTitle(v) {
    return { top: "Top", front: "Front", left: "Left", persp: "Perspective" }[v] || v;
  }

  // What the edited object makes, said beside the views: its copies and knots.
  function showViewInfo() {
    const state = page.state;
    const info = $("view-info");
    if (!state) { info.textContent = ""; return; }
    const selected = new Set((state.nodes || []).filter((n) => n.selected).map((n) => n.name));
    const tressors = state.tressors || [];
    const shown = tressors.filter((t) => selected.has(t.name));
    const list = shown.length ? shown : tressors;
    info.textContent = list.map((t) => {
      const out = t.output || {};
      return `${t.name}: ${out.splines || 0} copies, ${out.knots || 0} knots`;
    }).join(" · ");
    const copies = list.reduce((sum, t) => sum + ((t.output || {}).splines || 0), 0);
    info.dataset.copies = String(copies);
  }

  function updateCanvasMode() {
    const picking = page.state && page.state.pickMode > 0;
    canvas.classList.toggle("creating", page.creating);
    canvas.classList.toggle("pick-yes", !!picking && !!page.hover && page.hover.pickable);
    canvas.classList.toggle("pick-no", !!picking && !!page.hover && !page.hover.pickable);
    $("create").setAttribute("aria-pressed", page.creating ? "true" : "false");
  }

  function setView(name) {
    page.view.view = name;
    for (const b of document.querySelectorAll("[data-view]")) {
      b.setAttribute("aria-pressed", b.dataset.view === name ? "true" : "false");
    }
    refreshView();
  }

  function zoomExtents() {
    page.view.zoom = 1;
    page.view.panX = 0;
    page.view.panY = 0;
    refreshView();
  }

  function pointIn(e) {
    const box = canvas.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  }

  // The mouse in the viewport: in a pick mode a click picks; while creating, press, drag and
  // release make a Tressor; otherwise a press on a selected node drags it, a press elsewhere
  // pans (orbits in the perspective view; the middle button always pans), and a click selects.
  let gesture = null;
  canvas.addEventListener("pointerdown", async (e) => {
    canvas.focus();
    if (e.button === 2) return;
    e.preventDefault();
    canvas.setPointerCapture(e.pointerId);
    const at = pointIn(e);
    const g = gesture = { start: at, last: at, button: e.button, moved: false, kind: "undecided" };
    if (page.creating && e.button === 0) { g.kind = "create"; return; }
    if (page.state && page.state.pickMode > 0 && e.button === 0) { g.kind = "pick"; return; }
    if (e.button === 1 || e.shiftKey) { g.kind = "pan"; return; }
    g.kind = page.view.view === "persp" ? "orbit" : "pan";
    // A press on a selected node starts moving it; the program says whether it did.
    g.dragBegin = request("POST", "/api/drag", viewBody({ phase: "begin", x: at.x, y: at.y }))
      .then((answer) => {
        if (answer && answer.dragging) {
          g.kind = "move";
          canvas.classList.add("dragging");
        }
        return answer;
      })
      .catch(() => null);
  });

  let moveBusy = false, movePending = null;
  function sendMove(g, at) {
    movePending = at;
    if (moveBusy) return;
    moveBusy = true;
    (async () => {
      while (movePending) {
        const p = movePending;
        movePending = null;
        const answer = await request("POST", "/api/drag", viewBody({ phase: "move", x: p.x, y: p.y })).catch(() => null);
        ++page.answers;
        if (answer && answer.state) showState(answer.state);
        await refreshView();
      }
      moveBusy = false;
    })();
  }

  canvas.addEventListener("pointermove", (e) => {
    const at = pointIn(e);
    const g = gesture;
    if (!g) { hover(at); return; }
    const dx = at.x - g.last.x, dy = at.y - g.last.y;
    if (Math.abs(at.x - g.start.x) + Math.abs(at.y - g.start.y) > 3) g.moved = true;
    g.last = at;
    if (!g.moved) return;
    switch (g.kind) {
      case "create":
        page.rubber = [g.start.x, g.start.y, at.x, at.y];
        drawView();
        break;
      case "pan":
        page.view.panX += dx;
        page.view.panY += dy;
        refreshView();
        break;
      case "orbit":
        page.view.yaw = (page.view.yaw + dx * 0.5) % 360;
        page.view.pitch = Math.max(-89, Math.min(89, page.view.pitch + dy * 0.5));
        refreshView();
        break;
      case "move":
        sendMove(g, at);
        break;
      default: break;
    }
  });

  async function endGesture(e, cancelled) {
    const g = gesture;
    if (!g) return;
    gesture = null;
    const at = e ? pointIn(e) : g.last;
    canvas.classList.remove("dragging");
    if (g.dragBegin) {
      const begun = await g.dragBegin;
      if (begun && begun.dragging) {
        while (moveBusy) await new Promise((r) => setTimeout(r, 10));
        await act("Move", "/api/drag", viewBody({ phase: "end", x: at.x, y: at.y }));
        if (g.moved) return;
      }
    }
    if (cancelled) return;
    if (g.kind === "create") {
      page.rubber = null;
      page.creating = false;
      updateCanvasMode();
      if (!g.moved) { drawView(); return; }
      const drag = g.last;
      await act("Create", "/api/create",
        viewBody({ press: [g.start.x, g.start.y], drag: [drag.x, drag.y], release: [at.x, at.y] }));
      return;
    }
    if (!g.moved && g.button === 0) await act("Click", "/api/click", viewBody({ x: at.x, y: at.y }));
  }
  canvas.addEventListener("pointerup", (e) => endGesture(e, false));
  canvas.addEventListener("pointercancel", (e) => endGesture(e, true));

  // In a pick mode the cursor says whether the node under it may be picked.
  let hoverBusy = false, hoverPending = null;
  function hover(at) {
    if (!page.state || !(page.state.pickMode > 0)) {
      if (page.hover) { page.hover = null; updateCanvasMode(); }
      return;
    }
    hoverPending = at;
    if (hoverBusy) return;
    hoverBusy = true;
    (async () => {
      while (hoverPending) {
        const p = hoverPending;
        hoverPending = null;
        const answer = await request("POST", "/api/hover", viewBody({ x: p.x, y: p.y })).catch(() => null);
        page.hover = answer && answer.node ? answer : null;
        canvas.title = page.hover ? page.hover.node : "";
        updateCanvasMode();
      }
      hoverBusy = false;
    })();
  }

  canvas.addEventListener("contextmenu", (e) => {
    e.preventDefault();
    endPickOrCreate();
  });

  function endPickOrCreate() {
    if (page.creating) {
      page.creating = false;
      page.rubber = null;
      updateCanvasMode();
      drawView();
      return;
    }
    act("Right click", "/api/rightclick", viewBody({ x: 0, y: 0 }));
  }

  // The wheel zooms about the point under the cursor.
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const at = pointIn(e);
    const factor = Math.pow(1.0015, -e.deltaY);
    const zoom = Math.max(1e-4, Math.min(1e5, page.view.zoom * factor));
    const k = zoom / page.view.zoom;
    const cx = page.view.width / 2 + page.view.panX, cy = page.view.height / 2 + page.view.panY;
    page.view.panX += (at.x - cx) * (1 - k);
    page.view.panY += (at.y - cy) * (1 - k);
    page.view.zoom = zoom;
    refreshView();
  }, { passive: false });

  new ResizeObserver(() => refreshView()).observe(canvas);

  // ---- The toolbar -------------------------------------------------------------------------

  $("undo").addEventListener("click", () => doVerb({ do: "undo" }));
  $("redo").addEventListener("click", () => doVerb({ do: "redo" }));
  $("delete").addEventListener("click", deleteSelected);
  function deleteSelected() {
    const nodes = ((page.state && page.state.nodes) || []).filter((n) => n.selected).map((n) => n.name);
    if (nodes.length > 0) doVerb({ do: "delete", nodes });
  }

  for (const b of document.querySelectorAll("[data-view]")) b.addEventListener("click", () => setView(b.dataset.view));
  $("zoom-extents").addEventListener("click", zoomExtents);
  $("create").addEventListener("click", toggleCreate);
  function toggleCreate() {
    page.creating = !page.creating;
    page.rubber = null;
    updateCanvasMode();
    canvas.focus();
  }

  const slider = $("time");
  // The slider scrubs: the frame it shows is asked for as it moves, the newest one only while
  // an answer is awaited.
  let scrubBusy = false, scrubFrame = null;
  async function scrub() {
    if (scrubBusy) return;
    scrubBusy = true;
    while (scrubFrame !== null) {
      const frame = scrubFrame;
      scrubFrame = null;
      if (frame !== ticksToFrame(page.state ? page.state.time : 0)) await doVerb({ do: "time", frame });
    }
    scrubBusy = false;
  }
  slider.addEventListener("pointerdown", () => { slider.dataset.held = "true"; });
  document.addEventListener("pointerup", () => {
    if (!slider.dataset.held) return;
    delete slider.dataset.held;
    scrubFrame = Number(slider.value);
    scrub();
  });
  slider.addEventListener("input", () => {
    $("frame").textContent = slider.value;
    scrubFrame = Number(slider.value);
    scrub();
  });

  $("play").addEventListener("click", () => (page.playing ? stop() : play()));
  function play() {
    const button = $("play");
    button.textContent = "Stop";
    button.setAttribute("aria-pressed", "true");
    const rate = page.info.frameRate || 30;
    let due = performance.now();
    const step = async () => {
      if (!page.playing) return;
      const end = Number(slider.max);
      const frame = Math.floor(ticksToFrame(page.state ? page.state.time : 0)) + 1;
      await act("Play", "/api/do", { do: "time", frame: frame > end ? Number(slider.min) : frame });
      due += 1000 / rate;
      page.playing = setTimeout(step, Math.max(0, due - performance.now()));
    };
    page.playing = setTimeout(step, 0);
  }
  function stop() {
    clearTimeout(page.playing);
    page.playing = null;
    $("play").textContent = "Play";
    $("play").setAttribute("aria-pressed", "false");
  }

  // Open and Save name a file of the studio's folder.
  async function askFile(title, okText) {
    const dialog = $("file-dialog");
    $("file-title").textContent = title;
    $("file-ok").textContent = okText;
    const nameField = $("file-name");
    const list = $("file-list");
    list.replaceChildren();
    try {
      const answer = await request("GET", "/api/files");
      for (const name of (answer && answer.files) || []) {
        const li = document.createElement("li");
        li.setAttribute("role", "option");
        li.textContent = name;
        li.tabIndex = -1;
        li.addEventListener("click", () => { nameField.value = name; });
        li.addEventListener("dblclick", () => { nameField.value = name; dialog.close("ok"); });
        list.appendChild(li);
      }
    } catch (e) {
      say(`Files: ${e.message}`, true);
    }
    dialog.returnValue = "";
    dialog.showModal();
    nameField.select();
    return new Promise((resolve) => {
      dialog.addEventListener("close", () => {
        resolve(dialog.returnValue === "ok" && nameField.value.trim() ? nameField.value.trim() : null);
      }, { once: true });
    });
  }

  $("open").addEventListener("click", async () => {
    const name = await askFile("Open", "Open");
    if (name && await act("Open", "/api/open", { file: name })) await refreshInfo().catch(() => {});
  });
  $("save").addEventListener("click", async () => {
    const name = await askFile("Save", "Save");
    if (name && await act("Save", "/api/save", { file: name })) say(`Saved ${name}`);
  });

  async function exportAs(format) {
    try {
      const response = await fetch("/api/export?format=" + format, { headers: { "X-Tressor-Token": token } });
      if (!response.ok) {
        const answer = await response.json().catch(() => null);
        throw new Error(answer && answer.error ? answer.error : String(response.status));
      }
      const blob = await response.blob();
      const a = document.createElement("a");
      a.href = URL.createObjectURL(blob);
      a.download = `scene.${format}`;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    } catch (e) {
      say(`Export: ${e.message}`, true);
    }
  }
  $("export-svg").addEventListener("click", () => exportAs("svg"));
  $("export-obj").addEventListener("click", () => exportAs("obj"));
  $("export-json").addEventListener("click", () => exportAs("json"));

  $("record").addEventListener("click", async () => {
    const recording = $("record").getAttribute("aria-pressed") === "true";
    let body = { file: null };
    if (!recording) {
      const name = await askFile("Record into", "Record");
      if (!name) return;
      body = { file: name };
    }
    const answer = await act("Record", "/api/record", body);
    if (answer) showRecording(answer.recording !== undefined ? answer.recording : body.file);
  });
  function showRecording(name) {
    $("record").setAttribute("aria-pressed", name ? "true" : "false");
    $("record").title = name ? `Recording into ${name}` : "";
  }

  $("quit").addEventListener("click", async () => {
    stop();
    await request("POST", "/api/quit", {}).catch(() => null);
    say("The studio has ended.");
    document.body.classList.add("ended");
  });

  // ---- Keys --------------------------------------------------------------------------------

  function typing(target) {
    return target instanceof HTMLElement &&
      (target.isContentEditable || ["INPUT", "SELECT", "TEXTAREA"].includes(target.tagName)) &&
      !(target.tagName === "INPUT" && ["checkbox", "range", "button"].includes(target.type));
  }

  document.addEventListener("keydown", (e) => {
    if (document.querySelector("dialog[open]")) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (ctrl && !typing(e.target)) {
      if (key === "z" && !e.shiftKey) { e.preventDefault(); doVerb({ do: "undo" }); }
      else if (key === "y" || (key === "z" && e.shiftKey)) { e.preventDefault(); doVerb({ do: "redo" }); }
      return;
    }
    // The viewport's keys are not taken from the command panel's controls: a Delete in the
    // Shapes list must not delete the object.
    if (ctrl || e.altKey || typing(e.target)) return;
    const inPanel = e.target instanceof Element && e.target.closest("#panel") !== null;
    if (key === "Escape") {
      if (page.creating || (page.state && page.state.pickMode > 0)) { e.preventDefault(); endPickOrCreate(); }
    } else if (inPanel) {
      return;
    } else if (key === "Delete") {
      e.preventDefault();
      deleteSelected();
    } else if (key === "z") {
      zoomExtents();
    } else if (key === "c") {
      toggleCreate();
    }
  });

  // ---- Start -------------------------------------------------------------------------------

  // The studio's settings; the slider's span changes with the scene opened.
  async function refreshInfo() {
    const info = await request("GET", "/api/info");
    if (!info) return;
    page.info = Object.assign(page.info, info);
    showRecording(info.recording);
    if (info.frames) {
      slider.min = String(info.frames[0]);
      slider.max = String(info.frames[1]);
    }
  }

  async function start() {
    try {
      await refreshInfo();
    } catch (e) {
      // The defaults serve.
    }
    await refreshState();
    await refreshView();
    listenForChanges();
    document.body.dataset.ready = "true";
  }
  start();
})();
