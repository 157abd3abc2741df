import { describe, expect, it } from 'vitest';
import shellText from '../index.html?raw';

const shell = new DOMParser().parseFromString(shellText, 'text/html');

describe('page shell', () => {
  it('has only the module entry script and no inline script', () => {
    const scripts = [...shell.querySelectorAll('script')];
    expect(scripts).toHaveLength(1);
    expect(scripts[0].type).toBe('module');
    expect(scripts[0].textContent).toBe('');
  });

  it('shows the static splash inside the root element', () => {
    const splash = shell.querySelector('#root > .startup-splash');
    expect(splash?.getAttribute('aria-label')).toBe('Vardik is starting');
    expect(splash?.querySelector('.startup-title')?.textContent).toBe('Vardik');
    expect(splash?.querySelector('.startup-subtitle')?.textContent).toBe('Preparing your workspace');
    expect(splash?.querySelector(':scope > .startup-progress')?.getAttribute('aria-hidden')).toBe('true');
    expect(splash?.querySelectorAll('.startup-logo svg path')).toHaveLength(3);
    expect(shell.documentElement.lang).toBe('en');
    expect(shell.title).toBe('Vardik');
  });
});
